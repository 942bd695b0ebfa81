/*
 * Pins FilesBuilder's output: a FileHeader of kHeader bytes followed by the data. The header is a
 * type byte (0x00 Transfer, 0x01 SendConfig, 0x02 SetPixelBuffer), a 32-bit little-endian size at
 * offset 1, and a 32-byte type-specific part at offset 5. The tests cover the config and transfer
 * files, the pixel buffer values, and build()'s handling of an oversized type part and null
 * pointers.
 */
#include "transport/files_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vetra::internal::Files {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kHeader = sizeof(FileHeader);

// memcpy reads the unaligned 4 bytes at offset 1 in host byte order.
uint32_t sizeField(const Bytes& file) {
    uint32_t size = 0;
    std::memcpy(&size, &file[1], sizeof(size));
    return size;
}

TEST(FilesBuilder, SendConfigIsHeaderAndText) {
    const std::string json = std::string("{\"a\":1}") + std::string(93, ' ');
    ASSERT_EQ(json.size(), 100u);
    const Bytes file =
        FilesBuilder::buildSendConfig(reinterpret_cast<const uint8_t*>(json.data()), json.size());
    // A 37-byte header plus 100 text bytes gives 137, and the size field holds 100 (0x64).
    ASSERT_EQ(file.size(), 137u);
    Bytes expected = {0x01, 0x64, 0x00, 0x00, 0x00};
    expected.resize(kHeader, 0);
    expected.insert(expected.end(), json.begin(), json.end());
    EXPECT_EQ(file, expected);
}

// A path is copied into the 32-byte part with at most 31 characters, so a zero always follows. A
// null or empty path leaves the part all zeros.
TEST(FilesBuilder, TransferPathIsCutTo31CharactersAndZeroPadded) {
    const uint8_t data[3] = {9, 8, 7};
    struct Case {
        const char* path;
        std::string field;  // expected path characters
    };
    const std::string longPath = "/" + std::string(39, 'p');  // 40 characters
    const Case cases[] = {
        {nullptr, ""},
        {"", ""},
        {"/cfg/a.bin", "/cfg/a.bin"},
        {longPath.c_str(), longPath.substr(0, 31)},
    };
    for (const Case& c : cases) {
        const Bytes file = FilesBuilder::buildTransfer(c.path, data, sizeof(data));
        ASSERT_EQ(file.size(), kHeader + 3);
        EXPECT_EQ(file[0], 0x00);
        EXPECT_EQ(sizeField(file), 3u);
        Bytes field(32, 0);
        std::memcpy(field.data(), c.field.data(), c.field.size());
        EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 37), field) << c.field;
        EXPECT_EQ(Bytes(file.begin() + 37, file.end()), (Bytes{9, 8, 7}));
    }
}

TEST(FilesBuilder, SetPixelBufferPutsItsTwoValuesAtTheStartOfTheTypePart) {
    const uint8_t data[2] = {1, 2};
    const Bytes file = FilesBuilder::buildSetPixelBuffer(0x0102, 0x0304, data, 2);
    ASSERT_EQ(file.size(), kHeader + 2);
    // 0x0102 and 0x0304 are written low byte first at offset 5, and the size field holds the data
    // length, 2.
    Bytes expected = {0x02, 0x02, 0x00, 0x00, 0x00, 0x02, 0x01, 0x04, 0x03};
    expected.resize(kHeader, 0);
    expected.push_back(1);
    expected.push_back(2);
    EXPECT_EQ(file, expected);
}

// The size field takes the value given (1234) rather than the data length (4), and only the first
// 32 of the 40 type-part bytes are used.
TEST(FilesBuilder, BuildUsesAtMost32TypePartBytesAndSkipsNullData) {
    Bytes typePart(40);
    for (std::size_t i = 0; i < typePart.size(); ++i) {
        typePart[i] = static_cast<uint8_t>(0xA0 + i);
    }
    const uint8_t data[4] = {1, 2, 3, 4};
    const Bytes file =
        FilesBuilder::build(FileType::Transfer, 1234, typePart.data(), typePart.size(), data, 4);
    ASSERT_EQ(file.size(), kHeader + 4);
    EXPECT_EQ(sizeField(file), 1234u);
    EXPECT_EQ(Bytes(file.begin() + 5, file.begin() + 37),
              Bytes(typePart.begin(), typePart.begin() + 32));

    // Null type part and null data leave the part zero and append nothing, despite lengths 8 and
    // 4.
    const Bytes headerOnly = FilesBuilder::build(FileType::SendConfig, 4, nullptr, 8, nullptr, 4);
    Bytes expected = {0x01, 0x04, 0x00, 0x00, 0x00};
    expected.resize(kHeader, 0);
    EXPECT_EQ(headerOnly, expected);
}

}  // namespace
}  // namespace vetra::internal::Files
