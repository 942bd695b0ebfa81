/*
 * Wraps one C device handle in a C++ object: each call checks for a handle and forwards to the
 * matching vetra_ function, converting results into C++ types. SetCBasePtr binds the object to a
 * handle and its shared lifetime. LeaveDevice runs on rebinding and in the destructor, and
 * withdraws the module callbacks and the connection-state callback first, so the device stops
 * calling into an object it no longer serves. The builders carry this object and DirectLED carries
 * the handle for later sending. Disconnect stops the module dispatcher and empties the module
 * cache.
 */
#include "vetra/base_kinlet_variant.hpp"

#include <array>
#include <fstream>
#include <memory>
#include <utility>

#include "api/c_interface_internal.h"
#include "api/c_text_argument.h"
#include "api/connection_state_trampoline.h"
#include "device/base_kinlet_core.h"

namespace vetra::device {

using detail::holdsNul;

namespace {

// How many events one read takes; the rest of the queue is dropped.
constexpr int kEventsPerRead = 32;

// Deleter for texts allocated by the C interface, so a std::unique_ptr returns them through
// vetra_FreeString on every path.
struct FreeString {
    void operator()(char* text) const { vetra_FreeString(text); }
};

}  // namespace

BaseKinletVariant::BaseKinletVariant() = default;

// The dispatcher stops before the device is left. The connection-state function is then handed to
// retireConnectionStateFunction rather than destroyed here.
BaseKinletVariant::~BaseKinletVariant() {
    if (m_moduleDispatcher) {
        m_moduleDispatcher->Stop();
    }
    LeaveDevice();
    detail::retireConnectionStateFunction(std::move(m_connectionState));
}

void BaseKinletVariant::SetCBasePtr(kl_base_t* handle) {
    std::shared_ptr<vetra_c_sdk::internal::DeviceLifetime> lifetime =
        vetra_c_sdk::internal::lifetime_of(handle);
    // Binding the same handle with the same lifetime again changes nothing; a new handle, or the
    // same address with another lifetime object, counts as another device.
    if (handle == m_handle && lifetime == m_lifetime) {
        return;  // the same device: it keeps calling this object
    }
    // The old device is released before the fields change, because LeaveDevice works on m_handle
    // and m_lifetime.
    LeaveDevice();
    m_handle = handle;
    m_lifetime = std::move(lifetime);
    // Registrations closed by LeaveDevice open again for the new device.
    ReopenModuleRegistrations();
}

void BaseKinletVariant::LeaveDevice() {
    WithdrawModuleCallbacks();
    // A device that is gone (its handle's storage maybe too) is not touched.
    if (m_connectionState && m_lifetime) {
        // Cleared only when this object has a connection-state function set; otherwise the
        // device's callback slot is left as it is.
        m_lifetime->use([this](vetra_c_sdk::internal::DeviceInternalBase&) {
            vetra_SetConnectionStateCallback(m_handle, nullptr, nullptr);
        });
    }
}

vetra_error BaseKinletVariant::Connect(const vetra_serial_io& io) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    return vetra_ConnectIO_internal(m_handle, &io);
}

vetra_error BaseKinletVariant::Connect(const std::string& port, std::optional<int> baud) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    // The port goes to C as a NUL-terminated string, where an embedded NUL would cut it short, so
    // it is refused.
    if (holdsNul(port)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return baud ? vetra_ConnectWithBaud(m_handle, port.c_str(), *baud)
                : vetra_Connect(m_handle, port.c_str());
}

void BaseKinletVariant::Disconnect() {
    // Refused inside the device's own callbacks: then the device stays
    // connected and the module data stays deliverable.
    if (m_handle != nullptr && vetra_Disconnect(m_handle) == VETRA_ERR_NOT_SUPPORTED) {
        return;
    }
    // Also runs without a handle, so a detached object still stops its dispatcher and empties its
    // module cache.
    OnDisconnect();
}

bool BaseKinletVariant::IsConnected() const {
    return m_handle != nullptr && vetra_IsConnected(m_handle);
}

vetra_connection_status BaseKinletVariant::GetCurrentStatus() const {
    if (m_handle == nullptr) {
        return vetra_connection_status{false, false};
    }
    return vetra_GetCurrentStatus(m_handle);
}

int BaseKinletVariant::GetDeviceHealth() const {
    if (m_handle == nullptr) {
        // -1 stands for no handle.
        return -1;
    }
    return vetra_GetDeviceHealth(m_handle);
}

vetra_error BaseKinletVariant::AddEventHandler(std::function<void(const vetra::Event&)> handler) {
    if (!handler) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    // Handlers are never stored: a non-empty handler yields VETRA_ERR_NOT_SUPPORTED with a handle
    // and VETRA_ERR_INVALID_HANDLE without one.
    return m_handle == nullptr ? VETRA_ERR_INVALID_HANDLE : VETRA_ERR_NOT_SUPPORTED;
}

vetra_error BaseKinletVariant::GetLatestEvent(vetra_event& out) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    return vetra_GetLatestEvent(m_handle, &out);
}

std::optional<vetra::Event> BaseKinletVariant::GetLatestEvent() {
    if (m_handle == nullptr) {
        return std::nullopt;
    }
    vetra_event record{};
    // Every result other than VETRA_OK yields std::nullopt, so the caller cannot tell the reasons
    // apart.
    if (vetra_GetLatestEvent(m_handle, &record) != VETRA_OK) {
        return std::nullopt;
    }
    return vetra::Event(record);
}

std::vector<vetra::Event> BaseKinletVariant::GetEvents() {
    std::vector<vetra::Event> events;
    if (m_handle == nullptr) {
        return events;
    }
    // Zeroed so that slots the read does not fill still hold defined values.
    std::array<vetra_event, kEventsPerRead> records{};
    int count = 0;
    // A failed read returns an empty vector, the same as a read that found no events.
    if (vetra_GetEvents(m_handle, records.data(), kEventsPerRead, &count) != VETRA_OK) {
        return events;
    }
    // The texts are copied before the next read on this thread reuses their
    // buffers.
    events.reserve(static_cast<size_t>(count));
    // Relies on vetra_GetEvents setting count no higher than the capacity passed to it.
    for (int i = 0; i < count; ++i) {
        events.emplace_back(records[static_cast<size_t>(i)]);
    }
    return events;
}

void BaseKinletVariant::SetAutoPollEvents(bool enable) {
    if (m_handle != nullptr) {
        vetra_SetAutoPollEvents(m_handle, enable);
    }
}

void BaseKinletVariant::PollEvents() {
    // The events read here are discarded; each call drains at most kEventsPerRead of them.
    GetEvents();
}

void BaseKinletVariant::SetConnectionStateCallback(std::function<void(bool)> callback) {
    // fresh stays null for an empty callback, which clears the C registration below.
    std::unique_ptr<detail::ConnectionStateFunction> fresh;
    if (callback) {
        fresh = std::make_unique<detail::ConnectionStateFunction>(std::move(callback));
    }
    if (m_handle != nullptr) {
        // Registered before the old function goes: the C interface calls the
        // callback under its lock, so once this returns the old one is not
        // running on another thread.
        if (fresh) {
            vetra_SetConnectionStateCallback(m_handle, &detail::connectionStateTrampoline,
                                             fresh.get());
        } else {
            vetra_SetConnectionStateCallback(m_handle, nullptr, nullptr);
        }
    }
    // The old function is retired only after the C side points at the new one or at nothing.
    // m_connectionState then owns fresh, whose address the C side holds; it is stored even without
    // a handle.
    detail::retireConnectionStateFunction(std::exchange(m_connectionState, std::move(fresh)));
}

vetra_error BaseKinletVariant::RequestConfig(std::string& out, unsigned timeoutMs) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    char* text = nullptr;
    const vetra_error result = vetra_RequestConfigAlloc(m_handle, &text, timeoutMs);
    // Owned at once, so the text is freed on an error result too, and when the assignment below
    // throws.
    const std::unique_ptr<char, FreeString> owned(text);
    // out keeps its old value on failure or on a null text.
    if (result == VETRA_OK && owned) {
        out = owned.get();
    }
    return result;
}

bool BaseKinletVariant::ApplyConfigurationJson(const std::string& json) {
    // An empty text is refused before the C call. The data goes with its size, so it need not be
    // NUL-terminated.
    if (m_handle == nullptr || json.empty()) {
        return false;
    }
    return vetra_ApplyConfig(m_handle, json.data(), json.size()) == VETRA_OK;
}

bool BaseKinletVariant::LoadConfigurationFromFile(const std::string& path) {
    if (holdsNul(path)) {
        return false;
    }
    // Binary mode keeps the bytes exactly as they are in the file.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    // One byte more than the largest configuration tells a file that is too
    // large, without reading the rest of it (/dev/zero has no end).
    constexpr size_t kLargest = vetra::internal::BaseKinletCore::kMaxConfigurationLength;
    std::string contents(kLargest + 1, '\0');
    file.read(contents.data(), static_cast<std::streamsize>(contents.size()));
    // gcount gives the bytes actually read. If kLargest were 10, an 11-byte buffer is read: a
    // 10-byte file shrinks it to 10 and passes, while any longer file fills all 11 bytes and is
    // refused.
    contents.resize(static_cast<size_t>(file.gcount()));
    if (contents.size() > kLargest) {
        return false;
    }
    return ApplyConfigurationJson(contents);
}

void BaseKinletVariant::SetColor(std::string_view zone, vetra_color color) const {
    if (m_handle != nullptr && !holdsNul(zone)) {
        // Copied to get a NUL-terminated string. Without a handle, or with an embedded NUL,
        // nothing is sent and no error is reported.
        vetra_SetColor(m_handle, std::string(zone).c_str(), color);
    }
}

void BaseKinletVariant::SetGroupColor(std::string_view group, vetra_color color) const {
    if (m_handle != nullptr && !holdsNul(group)) {
        vetra_SetGroupColor(m_handle, std::string(group).c_str(), color);
    }
}

AnimationBuilder BaseKinletVariant::SetAnimation(vetra::led::Animation animation) {
    return AnimationBuilder(*this, animation);
}

ImageSequenceBuilder BaseKinletVariant::SetImageSequence(std::string_view sequence) {
    return ImageSequenceBuilder(*this, sequence);
}

MatrixTextBuilder BaseKinletVariant::SetText(std::string_view text) {
    return MatrixTextBuilder(*this, text);
}

void BaseKinletVariant::SetAnimationSequence(std::string_view zone, std::string_view sequence) {
    if (m_handle != nullptr && !holdsNul(zone)) {
        vetra_SetAnimationSequence(m_handle, std::string(zone).c_str(),
                                   std::string(sequence).c_str());
    }
}

void BaseKinletVariant::SetGroupAnimationSequence(std::string_view group,
                                                  std::string_view sequence) {
    if (m_handle != nullptr && !holdsNul(group)) {
        vetra_SetGroupAnimationSequence(m_handle, std::string(group).c_str(),
                                        std::string(sequence).c_str());
    }
}

vetra_error BaseKinletVariant::SendDirectBuffer(std::string_view zone, const uint8_t* data,
                                                size_t length, bool delta) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    // The same checks as the other text-argument calls, but here the errors are returned.
    if (holdsNul(zone)) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    return vetra_UpdateDirectBuffer(m_handle, std::string(zone).c_str(), data, length, delta);
}

vetra_error BaseKinletVariant::SendDirectBuffer(uint16_t zoneId, const uint8_t* data, size_t length,
                                                bool delta) {
    if (m_handle == nullptr) {
        return VETRA_ERR_INVALID_HANDLE;
    }
    // Addressed by a numeric zone id, so there is no text to check.
    return vetra_UpdateDirectBufferByHash(m_handle, zoneId, data, length, delta);
}

DirectLED BaseKinletVariant::CreateDirectLED(std::string_view zone, size_t ledCount,
                                             int fullRefreshInterval) {
    // Built even without a handle: m_handle is passed as it is, null included.
    return DirectLED(m_handle, zone, ledCount, fullRefreshInterval);
}

void BaseKinletVariant::SendRawCommand(const uint8_t* data, size_t length) {
    if (m_handle != nullptr) {
        vetra_SendRawCommand(m_handle, data, length);
    }
}

void BaseKinletVariant::SendLEDCommand(const void* /*command*/, unsigned /*length*/) {}

void BaseKinletVariant::OnDisconnect() {
    if (m_moduleDispatcher) {
        // The dispatcher stops before the cache is cleared.
        m_moduleDispatcher->Stop();
    }
    ClearModuleCache();
}

}  // namespace vetra::device
