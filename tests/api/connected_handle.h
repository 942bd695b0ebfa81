#pragma once

// A device handle of either model connected by path, through the built-in
// serial port, to the scripted device on a pseudo-terminal. The device's time
// stands still, so it counts as connected until the test moves the clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "support/event_headers.h"
#include "support/fake_device.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/pseudo_terminal.h"
#include "support/wait_until.h"
#include "tests/api/device_handles.h"
#include "vetra/vetra.h"

namespace vetra::test {

class ConnectedHandle : public ::testing::TestWithParam<Model> {
  protected:
    void SetUp() override {
        answerHandshakes(device);
        createTestHandle(&handle, GetParam(), clock);
        connect();
    }
    void TearDown() override {
        vetra_DestroyKinlet(&handle);
        EXPECT_EQ(device.wireErrors(), 0u) << device.lastWireError();
    }

    void connect() {
        ASSERT_EQ(vetra_Connect(&handle, pty.slavePath().c_str()), VETRA_OK);
        const std::optional<DeviceRequest> handshake = device.nextRequest();
        ASSERT_TRUE(handshake.has_value());
        ASSERT_EQ(handshake->type, internal::Request::RequestType::Handshake);
    }

    // Waits until the host has taken in everything the device sent before:
    // the device sends one more event, and the link keeps the order.
    bool sync() {
        const uint16_t marker = ++m_lastMarker;
        device.sendEvent(registeredEntityHeader(marker));
        return waitUntil([&] {
            const std::optional<vetra::Event> latest = handle.internal->GetLatestEvent();
            return latest && latest->getType() == 128 &&
                   latest->getData()->id == static_cast<int32_t>(marker);
        });
    }

    PseudoTerminal pty;
    FakeDevice device{FakeDevice::OnDescriptor{pty.masterFd()}};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    kl_base_t handle{};

  private:
    uint16_t m_lastMarker = 0;
};

inline std::string nameOfModel(const ::testing::TestParamInfo<Model>& info) {
    return modelName(info.param);
}

}  // namespace vetra::test
