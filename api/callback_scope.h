#pragma once

namespace vetra_c_sdk::internal {

class DeviceInternalBase;

// Marks the calling thread as running user code of one device for as long
// as it lives: its callbacks (event handlers, the connection-state callback,
// module callbacks) and the functions of the serial table that serves it
// (write, set_read_callback, close). Connecting, disconnecting or destroying
// that device from there would make the thread join itself or free the
// object under its own stack, so the C functions ask first and refuse.
class CallbackScope {
  public:
    // Where the user code of a scope runs: a callback on a caller's thread
    // (module callbacks, the notification of vetra_Disconnect), a callback on
    // the thread that delivers the device's bytes (event handlers and the
    // notifications they come with), or a function of the serial table, whose
    // port is the only way an answer can come in and is busy with this call.
    // A call that waits for an answer of the device from either of the last
    // two would wait for itself.
    enum class Kind { Caller, Delivering, SerialTable };

    explicit CallbackScope(const DeviceInternalBase* device, Kind kind = Kind::Caller) noexcept;
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Whether the calling thread is inside a callback of the device or a
    // function of its serial table.
    static bool isActive(const DeviceInternalBase* device) noexcept;
    // Whether the calling thread is the device's delivering thread, inside
    // one of its callbacks.
    static bool isDelivering(const DeviceInternalBase* device) noexcept;
    // Whether the calling thread may wait for an answer of the device: false
    // on its delivering thread inside a callback, and inside a function of
    // its serial table.
    static bool mayAwaitAnswer(const DeviceInternalBase* device) noexcept;

  private:
    // Whether a scope of device for which counts(its kind) holds is open on
    // this thread.
    static bool anyOnThisThread(const DeviceInternalBase* device, bool (*counts)(Kind)) noexcept;

    const DeviceInternalBase* const m_device;
    const Kind m_kind;
    const CallbackScope* const m_outer;  // the scope this one runs inside, on this thread
};

}  // namespace vetra_c_sdk::internal
