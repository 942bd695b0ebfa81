#pragma once

// How a kinlet.Color argument is taken: a Color, or a tuple, converted as
// Color(tuple) converts it; when that fails the argument matches nothing
// (TypeError). The tuple is converted in C++ rather than by calling the
// Python class, which would make a Color object first.
//
// Every source that binds a function with a vetra_color parameter includes
// this header, so that all of them use this caster.

#include <pybind11/pybind11.h>

#include <exception>

#include "vetra/vetra.h"

namespace vetra::python {

// Color(rgb): exactly three items, each an int from 0 to 255. Raises
// RuntimeError "Color requires 3 values (r, g, b)" for another count and
// pybind11's cast error (RuntimeError) for another item.
vetra_color ColorFromTuple(const pybind11::tuple& rgb);

}  // namespace vetra::python

namespace pybind11::detail {

template <>
class type_caster<vetra_color> : public type_caster_base<vetra_color> {
  public:
    bool load(handle source, bool convert) {
        // A tuple is never a Color: it skips the search for other ways to
        // make one, which costs more than the conversion.
        if (!isinstance<tuple>(source)) {
            return type_caster_base<vetra_color>::load(source, convert);
        }
        if (!convert) {
            return false;
        }
        try {
            m_fromTuple = vetra::python::ColorFromTuple(reinterpret_borrow<tuple>(source));
        } catch (const std::exception&) {
            return false;
        }
        value = &m_fromTuple;
        return true;
    }

  private:
    vetra_color m_fromTuple{};
};

}  // namespace pybind11::detail
