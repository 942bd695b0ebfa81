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
    explicit CallbackScope(const DeviceInternalBase* device) noexcept;
    ~CallbackScope();
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

    // Whether the calling thread is inside a callback of the device.
    static bool isActive(const DeviceInternalBase* device) noexcept;

  private:
    const DeviceInternalBase* const m_device;
    const CallbackScope* const m_outer;  // the scope this one runs inside, on this thread
};

}  // namespace vetra_c_sdk::internal
