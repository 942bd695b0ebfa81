#pragma once

// A C++ device (vetra::device::BaseKinletVariant) on the handle of a test
// device connected to the scripted fake device, whose time stands still.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>

#include "tests/api/connected_device.h"
#include "vetra/base_kinlet_variant.hpp"
#include "vetra/vetra.h"

namespace vetra::test {

class BorrowingDevice {
  public:
    explicit BorrowingDevice(Link link = Link::SerialTable, Model model = Model::Kinlet)
        : connected(link, model) {
        device.SetCBasePtr(connected.handle());
    }

    // Sends a raw command of its own and expects it to be the next command the
    // device receives: no command was sent in between. Once it returns, what
    // the host sent before has reached the device, whatever its type.
    void expectNothingSent() {
        const Bytes marker{0x7E, 0x7E, ++m_marker};
        vetra_SendRawCommand(connected.handle(), marker.data(), marker.size());
        const std::optional<Bytes> next = connected.nextCommand();
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(*next, marker);
    }

    // Declared first, destroyed last: the device borrows its handle.
    ConnectedDevice connected;
    vetra::device::BaseKinletVariant device;

  private:
    uint8_t m_marker = 0;
};

}  // namespace vetra::test
