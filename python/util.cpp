// The util submodule with the locked byte ring, and its hashing submodule:
// MD5 digests and the 16-bit name ids derived from them.

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "device/id_creator.h"
#include "device/md5.h"
#include "python/binding_helpers.h"
#include "python/module_definition.h"
#include "python/submodules.h"
#include "sdk_headers/circular_buffer.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

// The locked byte ring. A capacity of 0 is refused with ValueError.
void BindCircularBuffer(py::module_& util) {
    using Ring = vetra::internal::CircularBuffer<unsigned char>;
    py::class_<Ring> ring(util, "CircularBuffer");
    ring.def(py::init<uint32_t>());
    // One push per byte: a full ring drops its oldest byte for each new one,
    // and pushes of other threads may land between them.
    ring.def("push", [](Ring& self, const py::bytes& data) {
        for (const char byte : vp::BytesView(data)) {
            self.push(static_cast<unsigned char>(byte));
        }
    });
    ring.def("pop", &Ring::pop);
    ring.def("front", &Ring::front);
    ring.def("size", &Ring::size);
    ring.def("capacity", &Ring::capacity);
}

void BindHashing(py::module_& hashing) {
    // Neither class has a constructor: calling one raises TypeError.
    py::class_<MD5> md5(hashing, "MD5");
    md5.def_static("hash", [](const py::bytes& data) {
        const std::string_view bytes = vp::BytesView(data);
        MD5 digest;
        UpdateInPieces(digest, bytes.data(), bytes.size());
        unsigned char out[16];
        digest.Finalize(out);
        return vp::ToBytes(out, sizeof(out));
    });

    using vetra::internal::IDCreator;
    py::class_<IDCreator> ids(hashing, "IDCreator");
    ids.def_static("createId", [](const std::string& name) { return IDCreator::createId(name); });
}

}  // namespace

void init_util(py::module_& m) {
    py::module_ util = vp::DefSubmodule(m, "util", "Utility classes");
    BindCircularBuffer(util);
    // hashing hangs off util, not off the top-level module.
    py::module_ hashing = vp::DefSubmodule(util, "hashing", "Hashing utilities");
    BindHashing(hashing);
}
