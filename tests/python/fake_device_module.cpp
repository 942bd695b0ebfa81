// Test-only module: the scripted fake device of the C++ tests on the master
// side of a pseudo-terminal, whose slave path a KinletInternal connects to.
// The device answers from its own thread, so tests need no Python thread to
// play it (Connect and RequestConfig hold the interpreter lock while they
// wait). Every call that can block lets go of the lock.
//
// Two helpers reach into a KinletInternal for what Python cannot see: the
// address of its C handle (for ctypes) and a ConfigManager on that handle. A
// third times C calls for bench/kinlet_set_color_bench.py.

#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "device/event_header.h"
#include "device/id_creator.h"
#include "python/binding_helpers.h"
#include "support/fake_device.h"
#include "support/handshake_answer.h"
#include "support/pseudo_terminal.h"
#include "transport/request.h"
#include "transport/transmission_header.h"
#include "vetra/config_manager.hpp"
#include "vetra/kinlet.hpp"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using vetra::test::Bytes;
using vetra::test::FakeDevice;
namespace Eventing = vetra::internal::Eventing;
using vetra::internal::Request::RequestType;
using vetra::internal::Transmission::TransmissionType;

Bytes BytesOf(const py::bytes& data) {
    const std::string_view view = vp::BytesView(data);
    return Bytes(view.begin(), view.end());
}

class FakeKinlet {
  public:
    FakeKinlet()
        : m_terminal(std::make_unique<vetra::test::PseudoTerminal>()),
          m_device(std::make_unique<FakeDevice>(FakeDevice::OnDescriptor{m_terminal->masterFd()})) {
        vetra::test::answerHandshakes(*m_device);
    }

    const std::string& port() const { return terminal().slavePath(); }
    // The B... constant of termios the port was set to.
    unsigned outputSpeed() const { return terminal().outputSpeed(); }

    void answerHandshakes(uint8_t major, uint8_t minor, uint8_t patch, int8_t status) {
        vetra::test::HandshakeAnswer answer;
        answer.major = major;
        answer.minor = minor;
        answer.patch = patch;
        answer.status = static_cast<Eventing::Status>(status);
        vetra::test::answerHandshakes(device(), answer);
    }

    // None leaves configuration requests unanswered.
    void answerConfig(std::optional<Bytes> text) {
        device().setResponder(RequestType::ConfigFull,
                              [text](const vetra::test::DeviceRequest&) { return text; });
    }

    // data: the event's data bytes as the device sends them, zero-padded.
    void sendEvent(uint32_t type, const Bytes& data, const Bytes& extra) {
        Eventing::EventHeader header{};
        if (data.size() > sizeof(header.data)) {
            throw std::invalid_argument("an event carries at most 18 data bytes");
        }
        header.type = static_cast<Eventing::EventType>(type);
        if (!data.empty()) {
            std::memcpy(&header.data, data.data(), data.size());
        }
        device().sendEvent(header, extra);
    }

    void sendModuleData(std::string_view module, const Bytes& data) {
        device().sendModuleData(vetra::internal::IDCreator::createId(module), data);
    }

    std::optional<Bytes> nextCommand(int timeoutMs) {
        const auto received = device().nextTransmission(TransmissionType::Command,
                                                        std::chrono::milliseconds(timeoutMs));
        if (!received) {
            return std::nullopt;
        }
        return received->payload;
    }

    // Drops what the host sent so far; returns how many transmissions.
    std::size_t dropReceived() {
        std::size_t dropped = 0;
        while (device().nextTransmission(std::chrono::milliseconds(0))) {
            ++dropped;
        }
        return dropped;
    }

    std::size_t wireErrors() { return device().wireErrors(); }

    // The port's side closes: a KinletInternal on it sees a hang-up.
    void close() {
        m_device.reset();
        m_terminal.reset();
    }

  private:
    FakeDevice& device() {
        if (!m_device) {
            throw std::runtime_error("the fake device is closed");
        }
        return *m_device;
    }

    const vetra::test::PseudoTerminal& terminal() const {
        if (!m_terminal) {
            throw std::runtime_error("the fake device is closed");
        }
        return *m_terminal;
    }

    std::unique_ptr<vetra::test::PseudoTerminal> m_terminal;
    std::unique_ptr<FakeDevice> m_device;
};

py::object BytesOrNone(const std::optional<Bytes>& data) {
    if (!data) {
        return py::none();
    }
    return vp::ToBytes(*data);
}

}  // namespace

PYBIND11_MODULE(_fake_device, m) {
    // KinletInternal and ConfigManager are the module's types.
    py::module_::import("_extbridge");

    using Release = py::call_guard<py::gil_scoped_release>;
    py::class_<FakeKinlet> fake(m, "FakeKinlet");
    fake.def(py::init<>(), Release());
    fake.def_property_readonly("port", &FakeKinlet::port);
    fake.def_property_readonly("output_speed", &FakeKinlet::outputSpeed);
    fake.def("answer_handshakes", &FakeKinlet::answerHandshakes, py::arg("major") = 4,
             py::arg("minor") = 5, py::arg("patch") = 3, py::arg("status") = 1, Release());
    fake.def(
        "answer_config",
        [](FakeKinlet& self, const py::object& text) {
            std::optional<Bytes> answer;
            if (!text.is_none()) {
                answer = BytesOf(text.cast<py::bytes>());
            }
            py::gil_scoped_release release;
            self.answerConfig(std::move(answer));
        },
        py::arg("text"));
    fake.def(
        "send_event",
        [](FakeKinlet& self, uint32_t type, const py::bytes& data, const py::bytes& extra) {
            const Bytes body = BytesOf(data);
            const Bytes text = BytesOf(extra);
            py::gil_scoped_release release;
            self.sendEvent(type, body, text);
        },
        py::arg("type"), py::arg("data") = py::bytes(), py::arg("extra") = py::bytes());
    fake.def(
        "send_module_data",
        [](FakeKinlet& self, const std::string& module, const py::bytes& data) {
            const Bytes payload = BytesOf(data);
            py::gil_scoped_release release;
            self.sendModuleData(module, payload);
        },
        py::arg("module"), py::arg("data"));
    fake.def(
        "next_command",
        [](FakeKinlet& self, int timeoutMs) {
            std::optional<Bytes> command;
            {
                py::gil_scoped_release release;
                command = self.nextCommand(timeoutMs);
            }
            return BytesOrNone(command);
        },
        py::arg("timeout_ms") = 5000);
    fake.def("drop_received", &FakeKinlet::dropReceived, Release());
    fake.def_property_readonly("wire_errors", &FakeKinlet::wireErrors);
    fake.def("close", &FakeKinlet::close, Release());

    m.def("handle_address", [](vetra::device::Kinlet& device) {
        return reinterpret_cast<std::uintptr_t>(device.GetCBasePtr());
    });
    // For the benchmark: count calls of the library's vetra_SetColor, whose
    // address ctypes gives, from a C++ loop; returns the nanoseconds taken.
    m.def(
        "time_c_set_color",
        [](std::uintptr_t function, std::uintptr_t handle, const std::string& zone, uint8_t r,
           uint8_t g, uint8_t b, int count) {
            using SetColor = vetra_error (*)(kl_base_t*, const char*, vetra_color);
            const auto setColor = reinterpret_cast<SetColor>(function);
            auto* const device = reinterpret_cast<kl_base_t*>(handle);
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < count; ++i) {
                setColor(device, zone.c_str(), vetra_color{r, g, b});
            }
            return std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::steady_clock::now() - start)
                .count();
        },
        py::arg("function"), py::arg("handle"), py::arg("zone"), py::arg("r"), py::arg("g"),
        py::arg("b"), py::arg("count"), py::call_guard<py::gil_scoped_release>());
    m.def(
        "config_manager",
        [](vetra::device::Kinlet& device) {
            return std::make_unique<vetra::managers::ConfigManager>(device.GetCBasePtr());
        },
        py::keep_alive<0, 1>());
}
