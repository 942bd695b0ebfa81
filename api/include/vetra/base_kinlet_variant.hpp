#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vetra/animation.hpp"
#include "vetra/animation_builder.hpp"
#include "vetra/direct_led.hpp"
#include "vetra/event.hpp"
#include "vetra/image_sequence_builder.hpp"
#include "vetra/matrix_text_builder.hpp"
#include "vetra/module_data_dispatcher.hpp"
#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra_c_sdk::internal {
class DeviceLifetime;
}  // namespace vetra_c_sdk::internal

namespace vetra::device {

// A device of either model for C++ callers: a thin layer over the C functions
// on one device handle, with builders for animations, image sequences and
// matrix text, a cache of sensor-module data per module name, and a
// connection-state callback that takes a std::function.
//
// Kinlet and KinletAnimate own their handle. A BaseKinletVariant made on its
// own has none (every operation then does what it documents for "without a
// handle") until SetCBasePtr gives it one, which it then borrows. The
// borrowed handle's device may be destroyed before or after this object;
// once it is gone, only destroying this object or SetCBasePtr is allowed.
// Another thread may poll the borrowed handle (vetra_PollModules) while this
// object is destroyed: destruction waits for the module callbacks into it
// that such a poll is running.
//
// Threads: the calls are as thread-safe as the C functions they reach; sends
// on one device may come from several threads, and each goes out whole. The
// module-data members may be used from any thread. Not copyable, not
// movable.
class VETRA_API BaseKinletVariant {
  public:
    using ModuleCallback = std::function<void(const std::vector<uint8_t>&)>;

    // Payloads kept per module name until taken; beyond this the oldest goes.
    static constexpr std::size_t kMaxCachedModuleRecords = 64;

    BaseKinletVariant();
    // Unregisters the module names and the connection-state callback from the
    // device of a handle it still holds, if that device still exists. Once it
    // returns, no module callback into this object runs on another thread;
    // it waits for those under way there. Called from inside one of its own
    // module callbacks, it does not wait for that one, and the poll running
    // it delivers nothing more to this object. Two threads that poll, each
    // destroying from inside a module callback the object whose callback the
    // other thread is running, wait for each other for good: destroy such
    // objects outside their callbacks, or poll from one thread.
    virtual ~BaseKinletVariant();
    BaseKinletVariant(const BaseKinletVariant&) = delete;
    BaseKinletVariant& operator=(const BaseKinletVariant&) = delete;

    // --- Connection -----------------------------------------------------
    // Over a serial table of the caller's (see vetra_ConnectIO_internal).
    // VETRA_ERR_INVALID_HANDLE without a handle.
    vetra_error Connect(const vetra_serial_io& io);
    // Through the built-in serial port at baud (115200 without one); see
    // vetra_ConnectWithBaud. Blocks up to 5 s for the handshake.
    // VETRA_ERR_INVALID_HANDLE without a handle; VETRA_ERR_INVALID_ARGUMENT
    // for a port path with a NUL byte in it.
    vetra_error Connect(const std::string& port, std::optional<int> baud = std::nullopt);
    // Disconnects (reporting false to the connection-state callback), then
    // clears the module-data cache and its registrations, also without a
    // handle, after the module callbacks into this object that other threads
    // are running have returned. From inside one of the device's own
    // callbacks, where the C interface refuses to disconnect, it changes
    // nothing.
    void Disconnect();
    bool IsConnected() const;
    vetra_connection_status GetCurrentStatus() const;
    // A vetra_status, -1 when none is known or without a handle.
    int GetDeviceHealth() const;

    // --- Events ---------------------------------------------------------
    // Registers nothing: VETRA_ERR_INVALID_ARGUMENT for an empty function,
    // VETRA_ERR_NOT_SUPPORTED otherwise (VETRA_ERR_INVALID_HANDLE without a
    // handle). Receive events with vetra::managers::EventManager or by
    // polling.
    vetra_error AddEventHandler(std::function<void(const vetra::Event&)> handler);
    // See vetra_GetLatestEvent: out's extra text lives in a buffer of the
    // calling thread until its next such call.
    vetra_error GetLatestEvent(vetra_event& out);
    // Empty without a handle, when not connected or before the first event.
    std::optional<vetra::Event> GetLatestEvent();
    // Takes the device's whole event queue and returns its 32 oldest events,
    // oldest first; the others are lost. Empty once automatic polling runs.
    std::vector<vetra::Event> GetEvents();
    // See vetra_SetAutoPollEvents.
    void SetAutoPollEvents(bool enable);
    // Empties the event queue, keeping nothing.
    void PollEvents();
    // Called with true on a Connected event and false on a Disconnected event
    // (on the thread that delivers the device's bytes) and in Disconnect (on
    // its thread). It may set the callback again, also from inside itself;
    // an exception it throws is logged and dropped. An empty function
    // switches notification off. Without a handle the function is only kept
    // (a handle given later does not register it).
    void SetConnectionStateCallback(std::function<void(bool)> callback);

    // --- Configuration --------------------------------------------------
    // Downloads the device's configuration into out (untouched on failure);
    // blocks up to timeoutMs (at most INT_MAX). See vetra_RequestConfigAlloc
    // for the codes; VETRA_ERR_INVALID_HANDLE without a handle.
    vetra_error RequestConfig(std::string& out, unsigned timeoutMs);
    // True when the device took the upload: false for empty text, text
    // longer than a configuration can be, without a handle or connection.
    bool ApplyConfigurationJson(const std::string& json);
    // ApplyConfigurationJson of the file's contents. False when the path
    // holds a NUL byte, when the file cannot be opened or is larger than any
    // configuration, which is noticed after reading one byte past the
    // largest one.
    bool LoadConfigurationFromFile(const std::string& path);

    // --- LED commands (results of the C functions are dropped) ----------
    // A zone or group name with a NUL character in it is refused and nothing
    // is sent: the C side would cut the name and address another zone.
    void SetColor(std::string_view zone, vetra_color color) const;
    void SetGroupColor(std::string_view group, vetra_color color) const;
    // Builders send nothing until executed; they must not outlive the device.
    AnimationBuilder SetAnimation(vetra::led::Animation animation);
    ImageSequenceBuilder SetImageSequence(std::string_view sequence);
    MatrixTextBuilder SetText(std::string_view text);
    void SetAnimationSequence(std::string_view zone, std::string_view sequence);
    void SetGroupAnimationSequence(std::string_view group, std::string_view sequence);
    // See vetra_UpdateDirectBuffer and vetra_UpdateDirectBufferByHash;
    // VETRA_ERR_INVALID_HANDLE without a handle, VETRA_ERR_INVALID_ARGUMENT
    // for a zone name with a NUL.
    vetra_error SendDirectBuffer(std::string_view zone, const uint8_t* data, size_t length,
                                 bool delta);
    vetra_error SendDirectBuffer(uint16_t zoneId, const uint8_t* data, size_t length, bool delta);
    // A direct LED handle on this device's handle (not initialised without
    // one or for a zone name with a NUL); it must not outlive the device.
    DirectLED CreateDirectLED(std::string_view zone, size_t ledCount, int fullRefreshInterval);
    // One pre-built command, sent unchanged (see vetra_SendRawCommand).
    void SendRawCommand(const uint8_t* data, size_t length);
    // Sends nothing.
    void SendLEDCommand(const void* command, unsigned length);

    // --- Sensor-module data ---------------------------------------------
    // PollModules delivers each payload of a registered module name to the
    // cache (at most kMaxCachedModuleRecords per name, the oldest dropped)
    // and to the name's callback; GetLatestModuleData takes them out, oldest
    // first. A name is registered by its first GetLatestModuleData or
    // RegisterModule and loses its registration (not its callback) on
    // Disconnect. A name with a NUL character in it is refused by both.

    // Registers the name and keeps callback (a non-empty one replaces the
    // earlier) for the payloads of every later PollModules. The callback
    // runs on the polling thread with no lock of this object held; it may
    // call the module-data members. An exception it throws is logged and
    // dropped.
    void RegisterModule(std::string_view module, ModuleCallback callback);
    // Registers the name, then moves the oldest cached payload into out.
    // VETRA_ERR_INVALID_ARGUMENT for an empty name or one with a NUL
    // (nothing is registered), VETRA_ERR_INVALID_HANDLE without a handle,
    // VETRA_ERR_TIMEOUT when nothing is cached (out is untouched). Never
    // waits and never polls.
    vetra_error GetLatestModuleData(std::string_view module, std::vector<uint8_t>& out);
    void SetModulePollingEnabled(bool enabled);
    // Delivers the queued payloads of every registered name, on the calling
    // thread (see vetra_PollModules).
    void PollModules();
    // Made on the first call; delivers nothing (see ModuleDataDispatcher).
    vetra::modules::ModuleDataDispatcher& GetModuleDispatcher();

    // --- The handle -----------------------------------------------------
    kl_base_t* GetCBasePtr() { return m_handle; }
    kl_base_t* GetCBasePtr() const { return m_handle; }
    // Replaces the handle. The device behind the old one, if it still exists,
    // stops calling this object: its module registrations and connection-
    // state callback go, as in the destructor; the module-data cache stays.
    // Nothing is registered with the new one, whose device (the one behind
    // it now) this object then serves. The same handle with the same device
    // changes nothing.
    void SetCBasePtr(kl_base_t* handle);

  protected:
    // Run by Disconnect: stops the module dispatcher and clears the
    // module-data cache with its registrations.
    virtual void OnDisconnect();

  private:
    void EnsureModuleRegistered(std::string_view module);
    static void HandleModuleData(const char* module, const uint8_t* data, size_t length,
                                 void* user);
    bool PopModuleData(std::string_view module, std::vector<uint8_t>& out);
    // Withdraws the module callbacks, then empties the cache.
    void ClearModuleCache();
    // Removes this object's module callbacks from the device, if it still
    // exists, and waits for those running on other threads; names are not
    // registered again until ReopenModuleRegistrations.
    void WithdrawModuleCallbacks();
    void ReopenModuleRegistrations();
    // Makes the device of the handle held, if it still exists, stop calling
    // this object: module callbacks and connection-state callback.
    void LeaveDevice();

    kl_base_t* m_handle = nullptr;
    // The lifetime of the device behind m_handle when it was set: the
    // destructor reaches a borrowed handle only while its device exists.
    std::shared_ptr<vetra_c_sdk::internal::DeviceLifetime> m_lifetime;
    // On the heap: its address is the C callback's user pointer.
    std::unique_ptr<std::function<void(bool)>> m_connectionState;
    std::unique_ptr<vetra::modules::ModuleDataDispatcher> m_moduleDispatcher;

    // The two mutexes below are never held together.
    //
    // Guards m_registeredModules and m_registrationsOpen and is held across
    // registering a name with the C interface, so the set never names a
    // module that the C side has dropped. Never held during a poll or a
    // callback.
    std::mutex m_registrationMutex;
    std::unordered_set<std::string> m_registeredModules;
    // False while the registrations are being withdrawn.
    bool m_registrationsOpen = true;
    // Guards m_moduleCache and m_moduleCallbacks; never held while a C
    // function or a callback runs.
    std::mutex m_cacheMutex;
    // A name has an entry only while it has payloads.
    std::unordered_map<std::string, std::deque<std::vector<uint8_t>>> m_moduleCache;
    std::unordered_map<std::string, ModuleCallback> m_moduleCallbacks;
};

}  // namespace vetra::device
