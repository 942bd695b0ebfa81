// Test-only module: small records bound with python/binding_helpers.h, so the
// helpers are pinned before the submodules use them.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

#include "python/binding_helpers.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

#pragma pack(push, 1)
// Under pack(1) the fields sit back to back: tag at byte 0, code at bytes 1 and 2, text at bytes 3
// to 10, eleven bytes in all.
struct ProbeMessage {
    uint8_t tag;
    uint16_t code;  // at offset 1: misaligned on purpose
    char text[8];
};

// Five packed bytes: data at 0 to 3 and length at byte 4.
struct ProbeCounted {
    uint8_t data[4];
    uint8_t length;
};

// All three members share the same eleven bytes: counted.data covers tag, code and text[0], and
// counted.length lands on text[1], so a write through one view shows in the others and in raw.
union ProbeUnion {
    ProbeMessage message;
    ProbeCounted counted;
    uint8_t raw[sizeof(ProbeMessage)];
};
#pragma pack(pop)

struct ProbeBanner {
    char text[6];
};

// Every byte of a record, to see what a write left behind.
template <typename Record>
py::bytes RawBytes(const Record& record) {
    return vp::ToBytes(&record, sizeof(record));
}

}  // namespace

PYBIND11_MODULE(_binding_helpers_probe, m) {
    py::class_<ProbeMessage> message(m, "ProbeMessage");
    // The {} value-initialises the record, so raw starts as all zero bytes and any later non-zero
    // byte came from a setter; the other classes below start the same way.
    message.def(py::init([]() { return ProbeMessage{}; }));
    vp::DefValueField<&ProbeMessage::tag>(message, "tag");
    vp::DefValueField<&ProbeMessage::code>(message, "code");
    vp::DefCharArrayProperty<&ProbeMessage::text>(message, "text", vp::CharField::kTerminated);
    message.def_property_readonly("raw", &RawBytes<ProbeMessage>);

    py::class_<ProbeBanner> banner(m, "ProbeBanner");
    banner.def(py::init([]() { return ProbeBanner{}; }));
    // The same array helper as ProbeMessage.text with the other CharField mode, so tests can
    // compare the bytes each mode leaves.
    vp::DefCharArrayProperty<&ProbeBanner::text>(banner, "text", vp::CharField::kZeroPadded);
    banner.def_property_readonly("raw", &RawBytes<ProbeBanner>);

    py::class_<ProbeCounted> counted(m, "ProbeCounted");
    counted.def(py::init([]() { return ProbeCounted{}; }));
    vp::DefValueField<&ProbeCounted::length>(counted, "length");
    vp::DefCountedBytesProperty<&ProbeCounted::data, &ProbeCounted::length>(counted, "data");
    counted.def_property_readonly("raw", &RawBytes<ProbeCounted>);

    py::class_<ProbeUnion> probeUnion(m, "ProbeUnion");
    probeUnion.def(py::init([]() { return ProbeUnion{}; }));
    vp::DefCopyingProperty<&ProbeUnion::message>(probeUnion, "message");
    vp::DefCopyingProperty<&ProbeUnion::counted>(probeUnion, "counted");
    probeUnion.def_property(
        "raw", [](const ProbeUnion& self) { return vp::ToBytes(self.raw, sizeof(self.raw)); },
        [](ProbeUnion& self, const py::bytes& data) { vp::CopyBytesToArray(data, self.raw); });

    // Returns count bytes 0, 1, 2 and so on, each index cut to eight bits, so count 258 ends with
    // 255, 0, 1.
    m.def("bytes_from_vector", [](std::size_t count) {
        std::vector<uint8_t> data(count);
        for (std::size_t i = 0; i < count; ++i) {
            data[i] = static_cast<uint8_t>(i);
        }
        return vp::ToBytes(data);
    });
    m.def("echo_bytes", [](const py::bytes& data) { return vp::ToBytes(vp::BytesToVector(data)); });
    // Copies a reference with the interpreter lock released: the build's
    // reference-count check must refuse it.
    m.def("copy_reference_without_gil", [](const py::object& object) {
        // The guard is declared before the copy, so the copy is destroyed first and both its
        // creation and its destruction happen while the lock is released.
        py::gil_scoped_release release;
        py::object copy = object;
    });
}
