#pragma once

namespace vetra_c_sdk::internal {

class DeviceInternalBase;

// Marks the calling thread as running user callbacks of one device (event
// handlers, the connection-state callback, module callbacks) for as long as
// it lives. Connecting, disconnecting or destroying that device from such a
// callback would make the thread join itself or free the object under its
// own stack, so the C functions ask first and refuse.
class CallbackScope {
  public:
    // Where the callbacks of a scope run: on a caller's thread (module
    // callbacks, the notification of vetra_Disconnect) or on the thread that
    // delivers the device's bytes (event handlers and the notifications they
    // come with). A call that waits for an answer of the device from the
    // delivering thread would wait for itself.
    enum class Thread { Caller, Delivering };

    explicit CallbackScope(const DeviceInternalBase* device,
                           Thread thread = Thread::Caller) noexcept;
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Whether the calling thread is inside a callback of the device.
    static bool isActive(const DeviceInternalBase* device) noexcept;
    // Whether the calling thread is the device's delivering thread, inside
    // one of its callbacks.
    static bool isDelivering(const DeviceInternalBase* device) noexcept;

  private:
    static bool anyOnThisThread(const DeviceInternalBase* device, bool deliveringOnly) noexcept;

    const DeviceInternalBase* const m_device;
    const Thread m_thread;
    const CallbackScope* const m_outer;  // the scope this one runs inside, on this thread
};

}  // namespace vetra_c_sdk::internal
