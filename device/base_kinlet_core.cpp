/*
 * Implements the Kinlet core on top of the base device. Connecting opens or adapts a serial port,
 * runs the base device's handshake and then starts the optional draining thread. LED records,
 * direct buffers and configuration text go out through the base device's current listener, which
 * drops them when there is none. Events that the serial reader queues in the base device are taken
 * by GetEvents, called by callers or by the draining thread, which shares m_polling with
 * StopEventPolling.
 */
#include "device/base_kinlet_core.h"

#include <fstream>
#include <memory>
#include <utility>

#include "device/drain_loop.h"
#include "device/id_creator.h"
#include "device/serial_io_adapter.h"
#include "transport/command_builder.h"
#include "transport/command_header.h"
#include "transport/constants.h"
#include "transport/led_command.h"
#include "transport/send_report.h"
#include "transport/transmission_port_listener_interface.h"

namespace vetra::internal {

namespace {

using Command::LED::LEDCommand;
using Command::LED::LEDCommandType;

// Every LED send in this file goes out under one of these headers, with the record's type byte as
// its subtype.
Command::CommandHeader ledHeader(LEDCommandType type) {
    Command::CommandHeader header;
    header.type = Command::CommandType::LED;
    header.ledType = type;
    return header;
}

}  // namespace

BaseKinletCore::BaseKinletCore() {
    // The front-ends pass a whole LEDCommand, so SendLEDCommand gets the full record size and does
    // the cutting itself.
    InitializeLEDCommanders([this](LEDCommand& command) {
        SendLEDCommand(&command, static_cast<unsigned>(sizeof(LEDCommand)));
    });
}

BaseKinletCore::~BaseKinletCore() {
    ShutDown();
}

// Releasing comes first: it closes the delivery gate, waits for any delivery in flight and drops
// the port before the draining thread is joined.
void BaseKinletCore::ShutDown() {
    ReleaseConnection();
    StopEventPolling();
}

int BaseKinletCore::Connect(const vetra_serial_io& io) {
    // The base Connect takes ownership of the adapter and disconnects on a failed handshake;
    // polling starts only after success, and only if auto-poll is on.
    if (!Connect(static_cast<ISerialIO*>(new SerialIOAdapter(io)))) {
        return VETRA_ERR_IO;
    }
    StartEventPolling();
    return VETRA_OK;
}

int BaseKinletCore::Connect(const std::string& path, std::optional<int> baud) {
    // The port is opened by its C text; a NUL inside would open another path.
    if (path.find('\0') != std::string::npos) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    vetra_serial_config config{};
    config.path = path.c_str();
    config.baud_rate = baud.value_or(Constants::Serial::kDefaultBaudRate);
    config.reserved0 = 100;
    config.reserved1 = 1;
    vetra_serial_io io{};
    const int opened = vetra_serial_open(&config, &io);
    if (opened != VETRA_OK) {
        return opened;
    }
    // The adapter owns the port from here on, also when the handshake fails.
    return Connect(io);
}

void BaseKinletCore::Disconnect() {
    BaseVetraDevice::Disconnect();
    StopEventPolling();
    OnDisconnect();
}

bool BaseKinletCore::IsConnected() const {
    return BaseVetraDevice::IsConnected();
}

vetra_connection_status BaseKinletCore::GetCurrentStatus() const {
    vetra_connection_status status;
    // Both fields mirror liveness, meaning a handshake or heartbeat seen within the connection
    // window.
    status.connected = IsConnected();
    status.enabled = IsConnected();
    return status;
}

int BaseKinletCore::AddEventHandler(std::function<void(const vetra::Event&)> /*handler*/) {
    return VETRA_ERR_NOT_SUPPORTED;
}

int BaseKinletCore::GetLatestEvent(vetra_event& out) const {
    const std::optional<Eventing::Event> latest = BaseVetraDevice::GetLatestEvent();
    // Reading does not remove the latest event; Disconnect resets it, and from then on this
    // returns the timeout code until another event arrives.
    if (!latest) {
        return VETRA_ERR_TIMEOUT;
    }
    out = toCEventRecordWithOwnedExtra(*latest);
    return VETRA_OK;
}

std::optional<vetra::Event> BaseKinletCore::GetLatestEvent() const {
    const std::optional<Eventing::Event> latest = BaseVetraDevice::GetLatestEvent();
    if (!latest) {
        return std::nullopt;
    }
    return toCppEvent(*latest);
}

std::vector<vetra::Event> BaseKinletCore::GetEvents() {
    // DrainEvents swaps the whole queue out under the device mutex, so each event comes back from
    // one call only; while the draining thread runs, a caller sees just what arrived since that
    // thread's last pass.
    const std::vector<Eventing::Event> drained = DrainEvents();
    std::vector<vetra::Event> events;
    events.reserve(drained.size());
    for (const Eventing::Event& event : drained) {
        events.push_back(toCppEvent(event));
    }
    return events;
}

void BaseKinletCore::SetAutoPollEvents(bool on) {
    m_autoPoll = on;
    if (on) {
        if (!m_polling && IsConnected()) {
            StartEventPolling();
        }
    } else {
        StopEventPolling();
    }
}

void BaseKinletCore::StartEventPolling() {
    if (!m_autoPoll || m_polling) {
        return;
    }
    // The flag is set before the thread starts, so the thread's first check sees it true; it is
    // reset if creating the thread throws, so a later call can try again.
    m_polling = true;
    try {
        m_pollThread = std::thread(&BaseKinletCore::pollLoop, this);
    } catch (...) {
        m_polling = false;
        throw;
    }
}

void BaseKinletCore::StopEventPolling() {
    // Clearing the flag is what ends the loop, and join then waits for the pass in progress, so
    // this must not run on the draining thread.
    m_polling = false;
    if (m_pollThread.joinable()) {
        m_pollThread.join();
    }
}

void BaseKinletCore::pollLoop() {
    // What GetEvents returns is discarded here; GetLatestEvent is unaffected, since draining
    // leaves the latest event in place.
    runDrainLoop(
        m_polling, [this] { GetEvents(); },
        [] { std::this_thread::sleep_for(kEventPollInterval); });
}

int BaseKinletCore::RequestConfig(std::string& out, unsigned timeoutMs) {
    // The unsigned timeout is clamped before it reaches the int form of the base. Every failure of
    // the base becomes the timeout code, whether there is no listener, the answer has another type
    // or the data is missing.
    return BaseVetraDevice::RequestConfig(out, clampTimeoutMs(timeoutMs)) ? VETRA_OK
                                                                          : VETRA_ERR_TIMEOUT;
}

bool BaseKinletCore::ApplyConfigurationJson(const std::string& json) {
    if (json.empty() || json.size() > kMaxConfigurationLength || !IsConnected()) {
        return false;
    }
    // Nothing comes back from this call: without a listener SendConfiguration does nothing, and
    // the file is sent with no completion callback.
    SendConfiguration(reinterpret_cast<const uint8_t*>(json.data()),
                      static_cast<uint32_t>(json.size()));
    return true;
}

bool BaseKinletCore::LoadConfigurationFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    // One byte past the limit tells a file that is too long from one that
    // fits, without reading the rest of it.
    std::string text(kMaxConfigurationLength + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eof and fail but not bad, so only a read error stops
    // here. gcount then gives the bytes read: a 40-byte file leaves text at 40 bytes, and an empty
    // file is refused by ApplyConfigurationJson.
    if (file.bad()) {
        return false;
    }
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > kMaxConfigurationLength) {
        return false;
    }
    return ApplyConfigurationJson(text);
}

void BaseKinletCore::SetColor(std::string_view zone, vetra_color color) const {
    GetLEDCommander().SetColor(zone, {color.r, color.g, color.b});
}

void BaseKinletCore::SetGroupColor(std::string_view group, vetra_color color) const {
    GetLEDCommander().SetGroupColor(group, {color.r, color.g, color.b});
}

void BaseKinletCore::SetAnimationSequence(std::string_view zone, std::string_view sequence) {
    GetLEDCommander().SetAnimationSequence(zone, sequence);
}

void BaseKinletCore::SetGroupAnimationSequence(std::string_view group, std::string_view sequence) {
    GetLEDCommander().SetGroupAnimationSequence(group, sequence);
}

int BaseKinletCore::SendDirectBuffer(uint16_t zoneId, const uint8_t* data, std::size_t length,
                                     bool delta) {
    if (data == nullptr || length == 0 || length > kMaxDirectBufferLength) {
        return VETRA_ERR_INVALID_ARGUMENT;
    }
    const std::vector<uint8_t> command = Command::CommandBuilder::buildSetDirectBuffer(
        zoneId, data, static_cast<uint16_t>(length), delta);
    SendRawCommand(command.data(), command.size());
    return VETRA_OK;
}

int BaseKinletCore::SendDirectBuffer(std::string_view zone, const uint8_t* data, std::size_t length,
                                     bool delta) {
    // The zone name becomes its 16-bit id through the same IDCreator hash that module names use.
    return SendDirectBuffer(IDCreator::createId(zone), data, length, delta);
}

vetra::device::DirectLED BaseKinletCore::CreateDirectLED(std::string_view zone,
                                                         std::size_t ledCount,
                                                         int fullRefreshInterval) {
    return vetra::device::DirectLED(
        [this](uint16_t zoneId, const uint8_t* data, std::size_t length, bool delta) {
            // A frame that failed must not be the base of the next delta.
            return unlessSendFailed(VETRA_ERR_INTERNAL, [&] {
                return static_cast<vetra_error>(SendDirectBuffer(zoneId, data, length, delta));
            });
        },
        zone, ledCount, fullRefreshInterval);
}

void BaseKinletCore::SendLEDCommand(const void* record, unsigned size) {
    if (record == nullptr || size == 0) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(record);
    const auto type = static_cast<LEDCommandType>(bytes[0]);
    const std::size_t bodyLength = Command::LED::bodyWireLength(type);
    if (bodyLength == 0) {
        // Not a type this side knows: the record goes whole, type byte first.
        SendCommand(ledHeader(type), bytes, size);
        return;
    }
    // The body length of a known type is that of its record's member; a
    // shorter record than that cannot be one the front-ends filled.
    if (size < 1 + bodyLength) {
        return;
    }
    // Byte 0 is the type and the body starts at byte 1. For a type whose body is 6 bytes, a
    // 20-byte record sends bytes 1 to 6 and drops the rest, and a record under 7 bytes was dropped
    // above.
    SendCommand(ledHeader(type), bytes + 1, bodyLength);
}

}  // namespace vetra::internal
