/*
 * Checks MD5 against known digests, around the block boundaries where padding changes, and over
 * different ways of feeding the same bytes: split Update calls, UpdateInPieces, and a million
 * one-byte updates. digestOf and hex turn a message into the lowercase hex form the expected
 * strings use. Further tests cover Reset after Finalize, empty updates with null data, and the
 * pointer Process returns.
 */
#include "device/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Each byte becomes two lowercase hex digits; pair holds them plus the terminator snprintf writes,
// giving 32 characters for the 16-byte digest.
std::string hex(const unsigned char* digest) {
    std::string out;
    char pair[3];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
        out += pair;
    }
    return out;
}

std::string digestOf(const std::string& message) {
    MD5 md5;
    // The size is narrowed to unsigned int; every message passed here is far below that limit.
    md5.Update(message.data(), static_cast<unsigned int>(message.size()));
    unsigned char digest[16];
    md5.Finalize(digest);
    return hex(digest);
}

// Bytes that differ from block to block, so a misplaced block shows.
std::string pattern(std::size_t length) {
    std::string out(length, '\0');
    for (std::size_t i = 0; i < length; ++i) {
        // The values repeat only every 256 bytes: i = 64 gives 451 & 0xff = 195, unlike the 3 at i
        // = 0.
        out[i] = static_cast<char>((i * 7 + 3) & 0xff);
    }
    return out;
}

struct Vector {
    std::string message;
    const char* digest;
};

// The test suite of RFC 1321, appendix A.5.
const std::vector<Vector>& rfcSuite() {
    static const std::vector<Vector> suite = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    return suite;
}

TEST(MD5, MatchesTheRfc1321TestSuite) {
    for (const Vector& v : rfcSuite()) {
        EXPECT_EQ(digestOf(v.message), v.digest) << '"' << v.message << '"';
    }
}

TEST(MD5, PaddingIsRightAroundTheBlockBoundaries) {
    // 55 bytes leave exactly room for the marker and the bit count; from 56
    // on the padding needs a second block.
    const std::vector<Vector> vectors = {
        {pattern(55), "52c0e574e1198de5fe3f8f11440dcb1b"},
        {pattern(56), "46c9907fc908ee68b1e7b8e71286a518"},
        {pattern(63), "a62f6d59e837867693f042f5b8f5a236"},
        {pattern(64), "7160b8fb5e9e4023d549c3971fbaeead"},
        {pattern(65), "70bd662e7aefbda85a0f7244167b7897"},
        {pattern(127), "acce2474d6cc8302120d09c818d17ef7"},
        {pattern(128), "10b2da1a82f16d99a81a7203fe9f02cb"},
        {pattern(129), "03fefbbcebe2959cf2270241aafe0250"},
    };
    for (const Vector& v : vectors) {
        EXPECT_EQ(digestOf(v.message), v.digest) << v.message.size() << " bytes";
    }
}

TEST(MD5, SplitUpdatesGiveTheSameDigestAsOne) {
    const std::string message = pattern(129);
    const std::string whole = digestOf(message);
    // Every split point is tried with a second piece of 0, 1, 63 or 64 bytes or the whole rest.
    // Pairs that would run past the end are skipped, and the third Update takes what is left,
    // possibly nothing.
    for (std::size_t first = 0; first <= message.size(); ++first) {
        for (std::size_t second : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64},
                                   message.size() - first}) {
            if (first + second > message.size()) {
                continue;
            }
            MD5 md5;
            md5.Update(message.data(), static_cast<unsigned int>(first));
            md5.Update(message.data() + first, static_cast<unsigned int>(second));
            md5.Update(message.data() + first + second,
                       static_cast<unsigned int>(message.size() - first - second));
            unsigned char digest[16];
            md5.Finalize(digest);
            // ASSERT ends the test at the first split whose digest differs, naming both sizes.
            ASSERT_EQ(hex(digest), whole) << first << " + " << second;
        }
    }
}

// Inputs over 4 GiB go through the same loop with pieces of 1 GiB; small
// pieces show it cuts and continues correctly without that much memory.
TEST(MD5, UpdateInPiecesGivesTheDigestOfTheWholeInput) {
    const std::string message = pattern(200);
    const std::string whole = digestOf(message);
    // Sizes cover one byte, odd sizes, one block and its neighbours, and sizes at or over the
    // whole 200 bytes; a size of 0 must still yield the whole digest.
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64}, std::size_t{65},
          std::size_t{199}, std::size_t{200}, std::size_t{4096}, std::size_t{0}}) {
        MD5 md5;
        UpdateInPieces(md5, message.data(), message.size(), piece);
        unsigned char digest[16];
        md5.Finalize(digest);
        EXPECT_EQ(hex(digest), whole) << "pieces of " << piece;
    }
}

TEST(MD5, ByteAtATimeOverAMillionBytes) {
    MD5 md5;
    const char a = 'a';
    // The million bytes make exactly 15625 full 64-byte blocks, each assembled one byte at a time.
    for (int i = 0; i < 1000000; ++i) {
        md5.Update(&a, 1);
    }
    unsigned char digest[16];
    md5.Finalize(digest);
    EXPECT_EQ(hex(digest), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(MD5, ResetStartsANewMessage) {
    MD5 md5;
    md5.Update("something else", 14);
    unsigned char digest[16];
    md5.Finalize(digest);
    // The expected value is the plain digest of abc, so nothing of the first message may survive
    // Reset.
    md5.Reset();
    md5.Update("abc", 3);
    md5.Finalize(digest);
    EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, EmptyUpdateWithNullDataChangesNothing) {
    MD5 md5;
    // A null pointer with length 0 must be accepted at the start and end without changing the
    // result.
    md5.Update(nullptr, 0);
    md5.Update("abc", 3);
    md5.Update(nullptr, 0);
    unsigned char digest[16];
    md5.Finalize(digest);
    EXPECT_EQ(hex(digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, ProcessReturnsTheAddressAfterTheLastBlock) {
    const std::string blocks = pattern(128);
    MD5 md5;
    // 128 bytes are two 64-byte blocks, so the result is the end of the input; with length 0 it is
    // the input pointer itself.
    EXPECT_EQ(md5.Process(blocks.data(), 128), blocks.data() + 128);
    EXPECT_EQ(md5.Process(blocks.data(), 0), blocks.data());
}

}  // namespace
