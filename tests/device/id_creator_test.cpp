/*
 * Checks that IDCreator::createId maps the exact bytes of a name to a fixed 16-bit id, the same
 * for std::string and string_view arguments, and that the id sits in memory low byte first, 0x7F72
 * as 0x72 then 0x7F.
 */
#include "device/id_creator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

namespace vetra::internal {
namespace {

TEST(IDCreator, IdIsTheLastTwoDigestBytesBigEndian) {
    struct Case {
        std::string_view name;
        uint16_t id;
    };
    const Case cases[] = {
        {"", 0x427E},
        {"abc", 0x7F72},
        {"None", 0x3754},
        // Letter case matters.
        {"ABC", 0xE932},
        {"Abc", 0xE031},
        {"main", 0xCD61},
        {"Main", 0xE2DE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IDCreator::createId(c.name), c.id) << '"' << c.name << '"';
        EXPECT_EQ(IDCreator::createId(std::string(c.name)), c.id) << '"' << c.name << '"';
    }
}

TEST(IDCreator, IdTravelsLittleEndian) {
    const uint16_t id = IDCreator::createId(std::string_view("abc"));
    uint8_t wire[2];
    std::memcpy(wire, &id, sizeof(wire));
    EXPECT_EQ(wire[0], 0x72);
    EXPECT_EQ(wire[1], 0x7F);
}

TEST(IDCreator, NameBytesAreTakenAsGiven) {
    // No terminator, no trimming: embedded and trailing bytes change the id.
    const std::string withNul("abc\0", 4);
    // An embedded NUL and a trailing space each count as input bytes.
    EXPECT_NE(IDCreator::createId(withNul), IDCreator::createId(std::string_view("abc")));
    EXPECT_NE(IDCreator::createId(std::string_view("abc ")),
              IDCreator::createId(std::string_view("abc")));
    // A view into a longer text hashes only its own bytes.
    const std::string_view prefix = std::string_view("abcdef").substr(0, 3);
    // The view's length, not a terminator, bounds the input: abc cut from abcdef gives abc's id.
    EXPECT_EQ(IDCreator::createId(prefix), 0x7F72);
}

}  // namespace
}  // namespace vetra::internal
