#include "device/direct_buffer_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vetra::internal {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr std::size_t kFrameLength = 15;  // five LEDs
constexpr std::size_t kPadded = 16;
constexpr std::size_t kBodyStart = 7;
constexpr std::size_t kFlagsAt = 6;

// The device side: applies full frames and deltas to its copy of the frame.
struct Receiver {
    void apply(const Bytes& command) {
        ASSERT_EQ(command.size(), kBodyStart + kPadded);
        const Bytes payload(command.begin() + kBodyStart, command.end());
        if ((command[kFlagsAt] & 0x80) == 0) {
            frame = payload;
            return;
        }
        ASSERT_EQ(frame.size(), kPadded) << "a delta before any full frame";
        for (std::size_t i = 0; i < kPadded; ++i) {
            frame[i] ^= payload[i];
        }
    }
    Bytes frame;
};

Bytes frameNumber(int n) {
    Bytes out(kFrameLength);
    for (std::size_t i = 0; i < kFrameLength; ++i) {
        out[i] = static_cast<uint8_t>(n * 31 + i * 7);
    }
    return out;
}

// Runs a script of calls and names each result: F full frame, D delta,
// - empty. Script letters: u update, w update with a frame of the wrong
// length, f forceFullUpdate, r reset. Every frame sent must leave the
// receiver holding exactly the last good frame.
std::string run(DirectBufferManager& manager, const std::string& script) {
    Receiver device;
    Bytes lastGood;
    std::string out;
    int n = 0;
    for (char op : script) {
        if (op == 'r') {
            manager.reset();
            continue;
        }
        const Bytes frame = op == 'w' ? Bytes(kFrameLength - 1, 0x55) : frameNumber(++n);
        const Bytes command =
            op == 'f' ? manager.forceFullUpdate(frame.data(), frame.size()) : manager.update(frame);
        if (command.empty()) {
            out += '-';
            continue;
        }
        out += (command[kFlagsAt] & 0x80) != 0 ? 'D' : 'F';
        device.apply(command);
        lastGood = frame;
        lastGood.resize(kPadded, 0);
        EXPECT_EQ(device.frame, lastGood) << "after " << out;
    }
    return out;
}

TEST(DirectBufferManager, SendsAFullFrameAfterEveryIntervalOfDeltas) {
    struct Case {
        int interval;
        std::string script;
        std::string sent;
        int frameCount;
    };
    const Case cases[] = {
        {3, "uuuuuu", "FDDDFD", 1},
        {1, "uuuu", "FDFD", 1},
        {3, "uuruuuuuu", "FDFDDDFD", 1},
        {3, "uufuuuu", "FDFDDDF", 0},
        // Interval 0 or less: only the first frame after construction or
        // reset is full, and nothing is counted.
        {0, "uuuuu", "FDDDD", 0},
        {-1, "uuu", "FDD", 0},
        {0, "uuruu", "FDFD", 0},
        // Wrong-length frames send nothing but still count.
        {2, "uwwuu", "F--FD", 1},
        {3, "wuu", "-FD", 1},
    };
    for (const Case& c : cases) {
        DirectBufferManager manager(uint16_t{0x0102}, kFrameLength, c.interval);
        EXPECT_EQ(run(manager, c.script), c.sent) << c.interval << " " << c.script;
        EXPECT_EQ(manager.getFrameCount(), c.frameCount) << c.interval << " " << c.script;
    }
}

TEST(DirectBufferManager, NewIntervalKeepsTheDeltasAlreadyCounted) {
    DirectBufferManager manager(std::string_view("strip"), kFrameLength, 10);
    EXPECT_EQ(manager.getBufferLength(), kFrameLength);
    EXPECT_EQ(run(manager, "uuu"), "FDD");
    EXPECT_EQ(manager.getFrameCount(), 2);
    manager.setFullRefreshInterval(2);
    EXPECT_EQ(manager.getFullRefreshInterval(), 2);
    EXPECT_EQ(manager.getFrameCount(), 2);
    const Bytes frame = frameNumber(9);
    const Bytes next = manager.update(frame);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[kFlagsAt], 0x00);
    EXPECT_EQ(manager.getFrameCount(), 0);
}

}  // namespace
}  // namespace vetra::internal
