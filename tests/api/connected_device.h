#pragma once

// A device handle connected to the scripted fake device, over a
// pseudo-terminal through the built-in serial port or over a serial table of
// the test's, and the commands the device received from it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include "device/id_creator.h"
#include "support/fake_device.h"
#include "support/fake_serial_port.h"
#include "support/handshake_answer.h"
#include "support/manual_clock.h"
#include "support/pseudo_terminal.h"
#include "tests/api/device_handles.h"
#include "transport/transmission_header.h"
#include "vetra/vetra.h"

namespace vetra::test {

enum class Link { PseudoTerminal, SerialTable };

// A name id in wire order (little-endian).
inline Bytes nameId(std::string_view name) {
    const uint16_t value = internal::IDCreator::createId(name);
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class ConnectedDevice {
  public:
    // Connects at once; the device counts as connected for as long as the
    // clock allows (a manual clock that is not moved: for ever).
    explicit ConnectedDevice(Link link = Link::SerialTable, Model model = Model::Kinlet,
                             std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>())
        : m_link(link), m_clock(std::move(clock)) {
        if (link == Link::PseudoTerminal) {
            m_pty = std::make_unique<PseudoTerminal>();
            m_ptyDevice = std::make_unique<FakeDevice>(FakeDevice::OnDescriptor{m_pty->masterFd()});
        } else {
            m_port = std::make_unique<FakeSerialPort>();
        }
        answerHandshakes(device());
        createTestHandle(&m_handle, model, m_clock);
        EXPECT_EQ(connect(), VETRA_OK);
    }
    ~ConnectedDevice() {
        vetra_DestroyKinlet(&m_handle);
        EXPECT_EQ(device().wireErrors(), 0u) << device().lastWireError();
    }
    ConnectedDevice(const ConnectedDevice&) = delete;
    ConnectedDevice& operator=(const ConnectedDevice&) = delete;

    kl_base_t* handle() { return &m_handle; }
    FakeDevice& device() { return m_port ? m_port->device() : *m_ptyDevice; }
    ManualClock& clock() { return *m_clock; }

    // A new connection over the same link.
    vetra_error connect() {
        if (m_link == Link::PseudoTerminal) {
            return vetra_Connect(&m_handle, m_pty->slavePath().c_str());
        }
        // The port has one open state: its old table must be closed before
        // the new one opens it again.
        vetra_Disconnect(&m_handle);
        const vetra_serial_io table = m_port->table();
        return vetra_ConnectIO_internal(&m_handle, &table);
    }

    // The payload of the next command the device received, if one comes.
    std::optional<Bytes> nextCommand(std::chrono::milliseconds timeout = FakeDevice::kDefaultWait) {
        const auto t =
            device().nextTransmission(internal::Transmission::TransmissionType::Command, timeout);
        return t ? std::optional<Bytes>(t->payload) : std::nullopt;
    }

  private:
    Link m_link;
    std::shared_ptr<ManualClock> m_clock;
    std::unique_ptr<PseudoTerminal> m_pty;
    std::unique_ptr<FakeDevice> m_ptyDevice;
    std::unique_ptr<FakeSerialPort> m_port;
    kl_base_t m_handle{};
};

}  // namespace vetra::test
