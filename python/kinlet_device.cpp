// The kinlet submodule's KinletInternal: one vetra::device::Kinlet per
// Python object.
//
// The interpreter lock is held throughout every call, the handshake of
// Connect and the wait of RequestConfig included, except around the device
// call of PollModules, SendLEDCommand and SendRawCommand. Bytes are copied
// before the lock is let go, and no Python object is touched without it.

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "python/binding_helpers.h"
#include "python/config_request.h"
#include "python/kinlet_bindings.h"
#include "python/kinlet_color_caster.h"
#include "vetra/kinlet.hpp"
#include "vetra/vetra.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

using vetra::device::Kinlet;

// Used only for SetAutoPollEvents. Its C++ result is handed back without pybind11 copying it or
// taking ownership of it.
constexpr auto kSameObject = py::return_value_policy::reference;

// Zone, group and module names reach the C interface as C text, which a NUL
// would cut ("a\0b" would address "a"): such a name raises ValueError before
// anything is sent.
void RefuseNul(std::string_view name, const char* argument) {
    // pybind11 builds the view from the full Python str, so an embedded NUL counts toward its
    // length. "a\0b" gives a view of size 3 in which find returns 1, so the call raises.
    if (name.find('\0') != std::string_view::npos) {
        throw py::value_error(std::string(argument) + " must not contain a NUL character");
    }
}

bool Connect(Kinlet& self, const std::string& port, std::optional<int> baudRate) {
    // baud_rate=None arrives as an empty optional, leaving the choice to Kinlet::Connect. Any code
    // other than VETRA_OK becomes RuntimeError carrying the library's text for that code, so the
    // method only ever returns True.
    const vetra_error result = self.Connect(port, baudRate);
    if (result != VETRA_OK) {
        throw std::runtime_error(std::string("Failed to connect: ") + Vetra_ErrorString(result));
    }
    return true;
}

py::bytes GetLatestModuleData(Kinlet& self, std::string_view module) {
    RefuseNul(module, "module_id");
    std::vector<uint8_t> payload;
    // Any error code gives b'', so b'' stands for both a failed read and an empty payload.
    if (self.GetLatestModuleData(module, payload) != VETRA_OK) {
        return py::bytes();
    }
    return vp::ToBytes(payload);
}

// At most length bytes of data; the lock stays held.
int SendDirectBuffer(Kinlet& self, std::string_view zone, const py::bytes& data, std::size_t length,
                     bool delta) {
    RefuseNul(zone, "zone_id");
    const std::string_view frame = vp::BytesView(data);
    // length can only shorten the frame: with 6 bytes of data, length 4 sends the first 4 and
    // length 10 sends all 6. The view points into the bytes object, which is why the lock is not
    // let go here.
    const std::size_t count = std::min(length, frame.size());
    return self.SendDirectBuffer(zone, reinterpret_cast<const uint8_t*>(frame.data()), count,
                                 delta);
}

// Copies the bytes while the lock is held, then sends them without it. The
// bytes object stays referenced by the call's arguments and is released
// after the lock is back.
template <typename Send>
void SendCopyWithoutLock(const py::bytes& data, Send send) {
    // The copy must come first. Once the lock is gone, neither the bytes object's buffer nor any
    // other Python object may be touched.
    const std::vector<uint8_t> bytes = vp::BytesToVector(data);
    py::gil_scoped_release release;
    send(bytes);
}

void SendLEDCommand(Kinlet& self, const py::bytes& data) {
    SendCopyWithoutLock(data, [&self](const std::vector<uint8_t>& bytes) {
        // The device call takes an unsigned length. A payload longer than UINT_MAX bytes therefore
        // sends only its first UINT_MAX bytes rather than a wrapped-around count.
        const auto length = static_cast<unsigned>(std::min<std::size_t>(bytes.size(), UINT_MAX));
        self.SendLEDCommand(bytes.data(), length);
    });
}

void SendRawCommand(Kinlet& self, const py::bytes& data) {
    SendCopyWithoutLock(data, [&self](const std::vector<uint8_t>& bytes) {
        // Passes the full size, with no clamp.
        self.SendRawCommand(bytes.data(), bytes.size());
    });
}

void SetColor(const Kinlet& self, std::string_view zone, vetra_color color) {
    // color accepts a Color or an (r, g, b) tuple through the included caster.
    RefuseNul(zone, "zone_id");
    self.SetColor(zone, color);
}

void SetGroupColor(const Kinlet& self, std::string_view group, vetra_color color) {
    RefuseNul(group, "group_id");
    self.SetGroupColor(group, color);
}

void SetAnimationSequence(Kinlet& self, std::string_view zone, std::string_view sequence) {
    RefuseNul(zone, "zone_id");
    self.SetAnimationSequence(zone, sequence);
}

void SetGroupAnimationSequence(Kinlet& self, std::string_view group, std::string_view sequence) {
    RefuseNul(group, "group_id");
    self.SetGroupAnimationSequence(group, sequence);
}

void PollModules(Kinlet& self) {
    // The lock is let go for the whole poll so other Python threads can run. self stays referenced
    // by the call's arguments meanwhile.
    py::gil_scoped_release release;
    self.PollModules();
}

}  // namespace

void vp::BindKinletInternal(py::module_& kinlet) {
    py::class_<Kinlet> device(kinlet, "KinletInternal");
    device.def(py::init<>());
    device.def("Connect", &Connect, py::arg("port"), py::arg("baud_rate") = py::none(),
               "Connect to Kinlet device via serial port\n\n"
               "Waits up to 5 s for the device's handshake, holding the interpreter lock:\n"
               "other Python threads wait meanwhile. Raises RuntimeError on failure.");
    device.def("Disconnect", &Kinlet::Disconnect, "Disconnect from Kinlet device");
    device.def("IsConnected", &Kinlet::IsConnected, "Check if connected to device");
    // Events are turned into dicts with the lock held, one dict per event, in the order GetEvents
    // returned them.
    device.def(
        "GetEvents", [](Kinlet& self) { return EventDicts(self.GetEvents()); },
        "Get all events from device as a list of dicts");
    device.def("SetAutoPollEvents", &Kinlet::SetAutoPollEvents, py::arg("enabled"),
               "Enable/disable automatic event polling", kSameObject);
    device.def("PollEvents", &Kinlet::PollEvents, "Manually poll for events");
    device.def("LoadConfigurationFromFile", &Kinlet::LoadConfigurationFromFile,
               py::arg("config_path"), "Load configuration from JSON file");
    device.def("ApplyConfigurationJson", &Kinlet::ApplyConfigurationJson, py::arg("config_json"),
               "Apply configuration from JSON string");
    // timeout_ms converts to uint32_t, so a negative value or one above 4294967295 raises
    // TypeError. 5000 is used when the argument is omitted.
    device.def(
        "RequestConfig",
        [](Kinlet& self, uint32_t timeoutMs) { return RequestConfigText(self, timeoutMs); },
        py::arg("timeout_ms") = 5000,
        "Request configuration from device\n\n"
        "Waits up to timeout_ms for the device, holding the interpreter lock: other\n"
        "Python threads wait meanwhile. None when no configuration came.");
    device.def("GetLatestModuleData", &GetLatestModuleData, py::arg("module_id"),
               "Get latest module data as bytes");
    device.def("PollModules", &PollModules, "Poll all registered modules for new data");
    device.def("SetModulePollingEnabled", &Kinlet::SetModulePollingEnabled, py::arg("enabled"),
               "Enable or disable automatic module polling");
    device.def("SetColor", &SetColor, py::arg("zone_id"), py::arg("color"),
               "Set solid color on zone");
    device.def("SetGroupColor", &SetGroupColor, py::arg("group_id"), py::arg("color"),
               "Set solid color on group");
    // A builder points to its device: it keeps the device object alive.
    device.def("SetAnimation", &Kinlet::SetAnimation, py::arg("animation"),
               "Create an animation builder for the given animation", py::keep_alive<0, 1>());
    // As with SetAnimation, the returned builder keeps this KinletInternal alive, so the device is
    // not freed while the builder lives.
    device.def("SetImageSequence", &Kinlet::SetImageSequence, py::arg("sequence_id"),
               "Create an image sequence builder for the given sequence ID",
               py::keep_alive<0, 1>());
    device.def("SetText", &Kinlet::SetText, py::arg("text"),
               "Create a matrix text builder for the given text", py::keep_alive<0, 1>());
    device.def("SetAnimationSequence", &SetAnimationSequence, py::arg("zone_id"),
               py::arg("sequence_id"), "Play a predefined animation sequence on a zone");
    device.def("SetGroupAnimationSequence", &SetGroupAnimationSequence, py::arg("group_id"),
               py::arg("sequence_id"), "Play a predefined animation sequence on a group");
    // All four arguments are required. length is a size_t, so a negative value raises TypeError,
    // and the lock stays held through the whole send.
    device.def("SendDirectBuffer", &SendDirectBuffer, py::arg("zone_id"), py::arg("data"),
               py::arg("length"), py::arg("delta"), "Send direct LED buffer to zone");
    device.def("SendLEDCommand", &SendLEDCommand, py::arg("data"),
               "Send raw LED command bytes to device");
    // Copies the bytes and sends them without the lock, as SendLEDCommand does, but with no
    // UINT_MAX clamp.
    device.def("SendRawCommand", &SendRawCommand, py::arg("data"),
               "Send pre-built raw command bytes directly to device");
}
