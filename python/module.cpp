// The module submodule: the sensor-module data header records and the
// module connection enum.

#include <pybind11/pybind11.h>

#include "python/binding_helpers.h"
#include "python/module_definition.h"
#include "python/submodules.h"
#include "transport/module_data.h"
#include "vetra/module_connection_type.hpp"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

namespace md = vetra::internal::ModuleData;
using vetra::internal::ModuleInfo::ModuleConnectionType;

// The two views of the union read the same id and length.
template <typename Record>
void BindIdAndLength(py::module_& scope, const char* name) {
    auto record = vp::DefRecordClass<Record>(scope, name);
    vp::DefValueField<&Record::id>(record, "id");
    vp::DefValueField<&Record::len>(record, "len");
}

}  // namespace

void init_module(py::module_& m) {
    py::module_ modules = vp::DefSubmodule(m, "module", "Module related types");

    py::enum_<md::ModuleDataType>(modules, "ModuleDataType")
        .value("NewData", md::ModuleDataType::NewData)
        .value("PushData", md::ModuleDataType::PushData)
        .export_values();

    py::enum_<ModuleConnectionType>(modules, "ModuleConnectionType")
        .value("I2C", ModuleConnectionType::I2C)
        .value("SPI", ModuleConnectionType::SPI)
        .value("UART", ModuleConnectionType::UART)
        .value("DIO", ModuleConnectionType::DIO)
        .value("AIO", ModuleConnectionType::AIO)
        .export_values();

    BindIdAndLength<md::ModuleDataUnitHeader>(modules, "ModuleDataUnitHeader");
    BindIdAndLength<md::ModulePushData>(modules, "ModulePushData");

    auto data = vp::DefRecordClass<md::ModuleDataUnion>(modules, "ModuleDataUnion");
    vp::DefCopyingProperty<&md::ModuleDataUnion::dataUnit>(data, "dataUnit");
    vp::DefCopyingProperty<&md::ModuleDataUnion::pushData>(data, "pushData");

    auto header = vp::DefRecordClass<md::ModuleDataHeader>(modules, "ModuleDataHeader");
    vp::DefValueField<&md::ModuleDataHeader::type>(header, "type");
    vp::DefRecordField<&md::ModuleDataHeader::data>(header, "data");

    // Last: the attribute NewData becomes the record class, replacing the
    // exported enum member of that name (still ModuleDataType.NewData).
    modules.attr("NewData") = modules.attr("ModuleDataUnitHeader");
}
