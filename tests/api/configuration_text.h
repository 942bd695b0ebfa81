#pragma once

#include <cstddef>
#include <string>

namespace vetra::test {

// JSON text of exactly length bytes (at least 11): a team name of letters,
// or of filler when one is given.
inline std::string configurationOfLength(std::size_t length, char filler = 0) {
    std::string text = "{\"team\":\"";
    while (text.size() < length - 2) {
        text += filler != 0 ? filler : static_cast<char>('a' + text.size() % 26);
    }
    return text + "\"}";
}

}  // namespace vetra::test
