// The event submodule: the event enums, the per-type info records and their
// union, the 22-byte event header, the error-flag set and the event record
// with its extra message.

#include <pybind11/pybind11.h>

#include <string>

#include "device/event.h"
#include "device/event_header.h"
#include "python/binding_helpers.h"
#include "python/module_definition.h"
#include "python/submodules.h"
#include "sdk_headers/error_flags.h"

namespace py = pybind11;
namespace vp = vetra::python;

namespace {

namespace ev = vetra::internal::Eventing;

// export_values also sets each member as an attribute of the event submodule, so a name shared by
// two enums there, such as Error, can name only one of them.
void BindEnums(py::module_& event) {
    using Type = ev::EventType;
    // Twelve event types, matching by name the twelve EventData members bound below.
    py::enum_<Type>(event, "EventType")
        .value("BeginInitialization", Type::BeginInitialization)
        .value("FinishInitialization", Type::FinishInitialization)
        .value("Enabled", Type::Enabled)
        .value("Disabled", Type::Disabled)
        .value("Connected", Type::Connected)
        .value("Disconnected", Type::Disconnected)
        .value("Error", Type::Error)
        .value("FatalError", Type::FatalError)
        .value("RegisteredEntity", Type::RegisteredEntity)
        .value("Custom", Type::Custom)
        .value("PinInterrupt", Type::PinInterrupt)
        .value("HeartBeat", Type::HeartBeat)
        .export_values();

    // Registered after EventType: its Error owns the submodule attribute.
    py::enum_<ev::Status>(event, "Status")
        .value("Unknown", ev::Status::Unknown)
        .value("Booting", ev::Status::Booting)
        .value("Active", ev::Status::Active)
        .value("Error", ev::Status::Error)
        .value("Fatal", ev::Status::Fatal)
        .export_values();

    // DisabledCause is the type of the cause field that DisabledInfo exposes.
    py::enum_<ev::DisabledCause>(event, "DisabledCause")
        .value("NoHeartbeat", ev::DisabledCause::NoHeartbeat)
        .value("Manual", ev::DisabledCause::Manual)
        .value("EStop", ev::DisabledCause::EStop)
        .value("Restart", ev::DisabledCause::Restart)
        .export_values();

    // The event's link kind, used by ConnectedInfo and DisconnectedInfo; it is a separate enum
    // from config.NetworkType even though several names overlap.
    py::enum_<ev::ConnectionType>(event, "ConnectionType")
        .value("USB", ev::ConnectionType::USB)
        .value("WebUSB", ev::ConnectionType::WebUSB)
        .value("I2C", ev::ConnectionType::I2C)
        .value("CAN", ev::ConnectionType::CAN)
        .value("UART", ev::ConnectionType::UART)
        .export_values();

    using Error = ev::ErrorType;
    // ErrorType and FatalErrorType are the two argument types that the ErrorFlags overloads below
    // dispatch on.
    py::enum_<Error>(event, "ErrorType")
        .value("FileNotFound", Error::FileNotFound)
        .value("InvalidFile", Error::InvalidFile)
        .value("EntityNotFound", Error::EntityNotFound)
        .value("DeviceMalfunction", Error::DeviceMalfunction)
        .value("QueueFull", Error::QueueFull)
        .value("LedStrip", Error::LedStrip)
        .value("LedMatrix", Error::LedMatrix)
        .value("InvalidAnimationSequence", Error::InvalidAnimationSequence)
        .value("InvalidChannel", Error::InvalidChannel)
        .value("DuplicateID", Error::DuplicateID)
        .value("InvalidConfigUpload", Error::InvalidConfigUpload)
        .value("ModuleError", Error::ModuleError)
        .export_values();

    py::enum_<ev::FatalErrorType>(event, "FatalErrorType")
        .value("InitError", ev::FatalErrorType::InitError)
        .value("BadConfig", ev::FatalErrorType::BadConfig)
        .value("StartTask", ev::FatalErrorType::StartTask)
        .value("CreateQueue", ev::FatalErrorType::CreateQueue)
        .export_values();
}

// ErrorInfo and FatalErrorInfo: a type and a 16-byte message that keeps room
// for its terminator when written.
template <typename Info>
void BindErrorInfo(py::module_& event, const char* name) {
    // One template serves ErrorInfo and FatalErrorInfo because both expose the same type and
    // message fields.
    auto info = vp::DefRecordClass<Info>(event, name);
    vp::DefValueField<&Info::type>(info, "type");
    vp::DefCharArrayProperty<&Info::message>(info, "message", vp::CharField::kTerminated);
}

// The first three records get a class but no fields, so EventData can still return them.
void BindInfoRecords(py::module_& event) {
    vp::DefRecordClass<ev::BeginInitInfo>(event, "BeginInitInfo");
    vp::DefRecordClass<ev::FinishInitInfo>(event, "FinishInitInfo");
    vp::DefRecordClass<ev::EnabledInfo>(event, "EnabledInfo");

    auto disabled = vp::DefRecordClass<ev::DisabledInfo>(event, "DisabledInfo");
    vp::DefValueField<&ev::DisabledInfo::cause>(disabled, "cause");
    // Both connection infos carry their link kind in type.
    auto connected = vp::DefRecordClass<ev::ConnectedInfo>(event, "ConnectedInfo");
    vp::DefValueField<&ev::ConnectedInfo::type>(connected, "type");
    auto disconnected = vp::DefRecordClass<ev::DisconnectedInfo>(event, "DisconnectedInfo");
    vp::DefValueField<&ev::DisconnectedInfo::type>(disconnected, "type");

    BindErrorInfo<ev::ErrorInfo>(event, "ErrorInfo");
    BindErrorInfo<ev::FatalErrorInfo>(event, "FatalErrorInfo");

    auto entity = vp::DefRecordClass<ev::RegisteredEntityInfo>(event, "RegisteredEntityInfo");
    vp::DefValueField<&ev::RegisteredEntityInfo::id>(entity, "id");

    auto custom = vp::DefRecordClass<ev::CustomInfo>(event, "CustomInfo");
    vp::DefValueField<&ev::CustomInfo::type>(custom, "type");
    // data is bound together with the length member, and length is also exposed on its own as a
    // plain field.
    vp::DefCountedBytesProperty<&ev::CustomInfo::data, &ev::CustomInfo::length>(custom, "data");
    vp::DefValueField<&ev::CustomInfo::length>(custom, "length");

    auto pin = vp::DefRecordClass<ev::PinInterruptInfo>(event, "PinInterruptInfo");
    vp::DefValueField<&ev::PinInterruptInfo::pin>(pin, "pin");

    auto heartBeat = vp::DefRecordClass<ev::HeartBeatInfo>(event, "HeartBeatInfo");
    vp::DefValueField<&ev::HeartBeatInfo::status>(heartBeat, "status");
    vp::DefValueField<&ev::HeartBeatInfo::enabled>(heartBeat, "enabled");
    vp::DefValueField<&ev::HeartBeatInfo::connectedUSB>(heartBeat, "connectedUSB");
    vp::DefValueField<&ev::HeartBeatInfo::canOK>(heartBeat, "canOK");
}

// Overloads are tried in registration order: the error type, the fatal
// type, then (clearError only) a plain mask.
void BindErrorFlags(py::module_& event) {
    using Flags = ev::ErrorFlags;
    // The three getters have no setters, so the flags change only through raiseError and
    // clearError.
    auto flags = vp::DefRecordClass<Flags>(event, "ErrorFlags");
    flags.def_property_readonly("errors", [](const Flags& self) { return self.errors; });
    flags.def_property_readonly("nonFatalErrors",
                                [](const Flags& self) { return self.nonFatalErrors; });
    flags.def_property_readonly("fatalErrors", [](const Flags& self) { return self.fatalErrors; });
    // An ErrorType member matches the first overload and a FatalErrorType member the second; a
    // plain int matches neither, and pybind11 raises TypeError.
    flags.def("raiseError", py::overload_cast<ev::ErrorType>(&Flags::raiseError), py::arg("type"));
    flags.def("raiseError", py::overload_cast<ev::FatalErrorType>(&Flags::raiseError),
              py::arg("type"));
    flags.def("clearError", py::overload_cast<ev::ErrorType>(&Flags::clearError), py::arg("type"));
    flags.def("clearError", py::overload_cast<ev::FatalErrorType>(&Flags::clearError),
              py::arg("type"));
    // Registered last, so enum members reach their typed overloads first; an int in 0..2**32-1
    // lands here, while a negative or larger int matches nothing.
    flags.def("clearError", py::overload_cast<uint32_t>(&Flags::clearError), py::arg("mask"));
    // py::const_ selects the const member overloads of isErrorSet.
    flags.def("isErrorSet", py::overload_cast<ev::ErrorType>(&Flags::isErrorSet, py::const_),
              py::arg("type"));
    flags.def("isErrorSet", py::overload_cast<ev::FatalErrorType>(&Flags::isErrorSet, py::const_),
              py::arg("type"));
}

void BindEventData(py::module_& event) {
    using Data = ev::EventData;
    // Every union member is bound and all are readable at once; nothing here checks the header's
    // type against the member being read.
    auto data = vp::DefRecordClass<Data>(event, "EventData");
    vp::DefCopyingProperty<&Data::beginInit>(data, "beginInit");
    vp::DefCopyingProperty<&Data::finishInit>(data, "finishInit");
    vp::DefCopyingProperty<&Data::enabled>(data, "enabled");
    vp::DefCopyingProperty<&Data::disabled>(data, "disabled");
    vp::DefCopyingProperty<&Data::connected>(data, "connected");
    vp::DefCopyingProperty<&Data::disconnected>(data, "disconnected");
    vp::DefCopyingProperty<&Data::error>(data, "error");
    vp::DefCopyingProperty<&Data::fatalError>(data, "fatalError");
    vp::DefCopyingProperty<&Data::registeredEntity>(data, "registeredEntity");
    vp::DefCopyingProperty<&Data::custom>(data, "custom");
    vp::DefCopyingProperty<&Data::pinInterrupt>(data, "pinInterrupt");
    vp::DefCopyingProperty<&Data::heartBeat>(data, "heartBeat");

    // Pairs the event type with the EventData union, which is bound as a record field.
    auto header = vp::DefRecordClass<ev::EventHeader>(event, "EventHeader");
    vp::DefValueField<&ev::EventHeader::type>(header, "type");
    vp::DefRecordField<&ev::EventHeader::data>(header, "data");
}

// Texts cross as their UTF-8 bytes read as a C string: an embedded NUL ends
// the message there. None stands for no message.
void BindEvent(py::module_& event) {
    using Event = ev::Event;
    // Bound with a plain py::class_, not DefRecordClass; pybind11 tries the four constructors in
    // order: no arguments, a header, a header and str, a header and None.
    py::class_<Event> record(event, "Event");
    record.def(py::init<>());
    record.def(py::init<const ev::EventHeader&>(), py::arg("header"));
    record.def(py::init([](const ev::EventHeader& header, const std::string& text) {
                   return Event(header, text.c_str());
               }),
               py::arg("header"), py::arg("text"));
    // With None as text, the Event is built from the header alone, as with the one-argument
    // constructor.
    record.def(py::init([](const ev::EventHeader& header, py::none) { return Event(header); }),
               py::arg("header"), py::arg("text"));
    vp::DefRecordField<&Event::header>(record, "header");

    record.def(
        "setExtraMessage",
        [](Event& self, const std::string& text) { self.setExtraMessage(text.c_str()); },
        py::arg("text"));
    // None reaches setExtraMessage as a null pointer; the static_cast gives that null the const
    // char* type for the call.
    record.def(
        "setExtraMessage",
        [](Event& self, py::none) { self.setExtraMessage(static_cast<const char*>(nullptr)); },
        py::arg("text"));
    // All stored bytes, a stored terminator included.
    record.def("getExtraMessage", [](const Event& self) {
        // The length comes from getExtraMessageLength, so bytes past an embedded NUL but within
        // that length are returned too.
        return vp::ToBytes(self.getExtraMessage(), self.getExtraMessageLength());
    });
    // Same pointer and length as getExtraMessage, decoded by StrFromBytes, so a stored terminator
    // appears as a trailing NUL character.
    record.def("getExtraMessageStr", [](const Event& self) {
        return vp::StrFromBytes(self.getExtraMessage(), self.getExtraMessageLength());
    });
    record.def("getExtraMessageLength", &Event::getExtraMessageLength);
    record.def("hasExtraMessage", &Event::hasExtraMessage);
}

}  // namespace

// Creates the event submodule and binds the enums first, so the records, the ErrorFlags overloads
// and Event find the types they take or return already registered.
void init_event(py::module_& m) {
    py::module_ event = vp::DefSubmodule(m, "event", "Event related types");
    BindEnums(event);
    BindInfoRecords(event);
    BindErrorFlags(event);
    BindEventData(event);
    BindEvent(event);
}
