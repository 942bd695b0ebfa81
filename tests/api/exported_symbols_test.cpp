#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// The shared library exports its public C and C++ interface and nothing of
// its internals, which the Python module carries copies of.
TEST(SharedLibrary, ExportsThePublicInterfaceAndHidesTheRest) {
    // Opens the library with RTLD_NOW, so a dependency that cannot be resolved fails here, not at
    // a later call. RTLD_LOCAL keeps its symbols out of the global scope, so the lookups below go
    // through this handle only.
    void* library = ::dlopen(VETRA_SHARED_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    // dlerror gives the reason the load failed. ASSERT ends the test here, so dlsym is never
    // called on a null handle.
    ASSERT_NE(library, nullptr) << ::dlerror();

    // C functions appear under their plain names and C++ members under their mangled names. Under
    // the Itanium C++ ABI, C1 is a complete-object constructor, D1 a complete-object destructor,
    // aS an assignment operator, NK a const member, _ZTV a virtual table and _ZTI type
    // information. Adjacent string literals with no comma between them join into one name, which
    // is how the long names are split across lines; a comma placed inside a split name would turn
    // it into two names that cannot be found.
    const char* exported[] = {
        "Vetra_ErrorString",
        "vetra_serial_open",
        "vetra_serial_io_close",
        "vetra_serial_set_threaded",
        "vetra_serial_update",
        "vetra_serial_update_timeout",
        "vetra_GetVersion",
        "vetra_GetVersionMajor",
        "vetra_GetVersionMinor",
        "vetra_GetVersionPatch",
        "vetra_CreateKinlet",
        "vetra_CreateKinletAnimate",
        "vetra_CreateKinletAlloc",
        "vetra_CreateKinletAnimateAlloc",
        "vetra_DestroyKinlet",
        "vetra_DestroyKinletAnimate",
        "vetra_DestroyKinletAlloc",
        "vetra_DestroyKinletAnimateAlloc",
        "vetra_Connect",
        "vetra_ConnectWithBaud",
        "vetra_ConnectIO_internal",
        "vetra_Disconnect",
        "vetra_IsConnected",
        "vetra_GetCurrentStatus",
        "vetra_GetDeviceHealth",
        "vetra_SetConnectionStateCallback",
        // Events.
        "vetra_AddEventHandler",
        "vetra_GetLatestEvent",
        "vetra_GetEvents",
        "vetra_SetAutoPollEvents",
        "vetra_EventTypeToString",
        "vetra_StatusToString",
        "vetra_DisabledCauseToString",
        "vetra_ConnectionTypeToString",
        "vetra_ErrorTypeToString",
        "vetra_FatalErrorTypeToString",
        "vetra_ModuleConnectionTypeToString",
        "vetra_snprintf_event",
        // LED commands and direct buffers.
        "vetra_SetColor",
        "vetra_SetGroupColor",
        "vetra_SetAnimation",
        "vetra_SetGroupAnimation",
        "vetra_SetAnimationSequence",
        "vetra_SetGroupAnimationSequence",
        "vetra_SetImageSequence",
        "vetra_SetGroupImageSequence",
        "vetra_SetText",
        "vetra_SetGroupText",
        "vetra_SetTextAdvanced",
        "vetra_SetGroupTextAdvanced",
        "vetra_CreateDirectBuffer",
        "vetra_UpdateDirectBuffer",
        "vetra_UpdateDirectBufferByHash",
        // Direct LED handles, and the C++ class over them.
        "vetra_DirectLEDCreate",
        "vetra_DirectLEDDestroy",
        "vetra_DirectLEDUpdate",
        "vetra_DirectLEDUpdateRaw",
        "vetra_DirectLEDForceFullUpdate",
        "vetra_DirectLEDForceFullUpdateRaw",
        "vetra_DirectLEDReset",
        "vetra_DirectLEDSetRefreshInterval",
        "vetra_DirectLEDGetLength",
        "vetra_DirectLEDGetZoneId",
        "vetra_DirectLEDIsInitialized",
        "_ZN5vetra6device9DirectLEDC1EP9kl_base_tSt17basic_string_viewIcSt11char_"
        "traitsIcEEmi",
        "_ZN5vetra6device9DirectLEDC1ESt8functionIF11vetra_errortPKhmbEESt17basic_string_"
        "viewIcSt11char_traitsIcEEmi",
        "_ZN5vetra6device9DirectLEDC1EOS1_",
        "_ZN5vetra6device9DirectLEDaSEOS1_",
        "_ZN5vetra6device9DirectLEDD1Ev",
        "_ZN5vetra6device9DirectLED6UpdateEPK11vetra_colorm",
        "_ZN5vetra6device9DirectLED9UpdateRawEPKhm",
        "_ZNK5vetra6device9DirectLED9GetZoneIdEv",
        "vetra_RegisterModule",
        "vetra_UnregisterModule",
        "vetra_GetLatestData",
        "vetra_SetModulePollingEnabled",
        "vetra_PollModules",
        "vetra_RequestConfig",
        "vetra_RequestConfigAlloc",
        "vetra_FreeString",
        "vetra_ApplyConfig",
        "vetra_RestartDevice",
        "vetra_SendRawCommand",
        "vetra_ParseConfig",
        "vetra_FreeConfig",
        "vetra_ConfigGetChannelCount",
        "vetra_ConfigGetChannel",
        "vetra_ChannelGetId",
        "vetra_ChannelGetZoneCount",
        "vetra_ChannelGetZone",
        "vetra_ZoneGetId",
        "vetra_ZoneGetLedCount",
        "vetra_ConfigGetModuleCount",
        "vetra_ConfigGetModule",
        "vetra_ModuleGetId",
        "vetra_ModuleGetType",
        "vetra_ModuleGetPollingRateMs",
        "vetra_ModuleGetConnectionType",
        "_ZNK5vetra5Event7getTypeEv",
        "_ZNK5vetra5Event7getDataEv",
        "_ZNK5vetra5Event15getExtraMessageEv",
        // The C++ API, with the type information and virtual tables that
        // callers deriving from or catching its classes need.
        "_ZN5vetra6device6KinletC1Ev",
        "_ZN5vetra6device13KinletAnimateC1Ev",
        "_ZN5vetra6device17BaseKinletVariant11PollModulesEv",
        "_ZN5vetra6device16AnimationBuilder7executeEv",
        "_ZN5vetra8managers12EventManagerC1EP9kl_base_t",
        "_ZN5vetra7modules20ModuleDataDispatcher4StopEv",
        "_ZN5vetra6config11ParseConfigERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZTVN5vetra6device17BaseKinletVariantE",
        "_ZTIN5vetra6device6KinletE",
    };
    // EXPECT rather than ASSERT, so one run reports every missing name. The streamed name says
    // which one failed.
    for (const char* name : exported) {
        EXPECT_NE(::dlsym(library, name), nullptr) << name;
    }
    // Internal helpers, including the C++ symbols behind the C layer and internal standard-library
    // instantiations, such as a thread state over an internal member function. A non-null lookup
    // for any of them means it leaked into the exported table.
    const char* hidden[] = {
        "is_builtin_io",
        "_ZN11vetra_c_sdk6serial13baud_to_speedEiPj",
        "_ZN11vetra_c_sdk6serial10open_posixEPKciP15vetra_serial_io",
        "_ZN11vetra_c_sdk6serial11posix_writeEPvPKhm",
        "_ZN5vetra8internal15SerialIOAdapter10writeBytesEPKhm",
        "_ZN11vetra_c_sdk8internal12is_connectedEP9kl_base_t",
        "_ZN11vetra_c_sdk8internal13to_anim_colorE11vetra_color",
        "_ZN11vetra_c_sdk8internal15to_matrix_flagsE23vetra_matrix_text_flags",
        "_ZN11vetra_c_sdk8internal14dispatch_"
        "eventERKN5vetra8internal8Eventing5EventERKSt6vectorISt4pairIPFvP11vetra_eventPvESB_ESaISE_"
        "EE",
        "_ZN11vetra_c_sdk8internal13attach_deviceEP9kl_base_tSt10unique_ptrINS0_"
        "18DeviceInternalBaseESt14default_deleteIS4_EEPK13kl_module_ops",
        "_ZN11vetra_c_sdk8internal13kKinletVtableE",
        "_ZN11vetra_c_sdk8internal20kKinletAnimateVtableE",
        "_ZN11vetra_c_sdk8internal24resultOfCurrentExceptionENS0_11LengthErrorE",
        "_ZN11vetra_c_sdk8internal15fill_event_viewERKN5vetra8internal8Eventing5EventEP11vetra_"
        "eventPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN11vetra_c_sdk8internal19fill_event_from_cppERKN5vetra5EventEP11vetra_"
        "eventPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        "_ZN21vetra_direct_led_impl10SendUpdateEb",
        "_ZN5vetra6device6detail25connectionStateTrampolineEbPv",
        "_ZN11vetra_c_sdk8internal22download_configurationEP9kl_base_tjRNSt7__"
        "cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
        // Standard-library instantiations, also those over internal types.
        "_ZNSt6vectorIhSaIhEE17_M_default_appendEm",
        "_ZTINSt6thread11_State_implINS_8_"
        "InvokerISt5tupleIJMN5vetra8internal14BaseKinletCoreEFvvEPS5_"
        "EEEEEE",
    };
    // dlsym returns null for a name the handle does not export, so null is the passing result for
    // each name here.
    for (const char* name : hidden) {
        EXPECT_EQ(::dlsym(library, name), nullptr) << name;
    }
    ::dlclose(library);
}

}  // namespace
