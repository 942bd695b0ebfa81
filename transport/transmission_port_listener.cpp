/*
 * Connects a byte port to the transport and sorts what arrives by type. Init builds the packet
 * framer and the transport over it, and the transport calls HandleTransmission for each complete
 * transmission. HandleTransmission decompresses it, checks the header and version, passes it to
 * the handler, then routes events, responses and module data. Each send takes a SendTurn on
 * m_sendMutex. A send made from inside the write callback on the same thread is queued and written
 * after the outer one, so the packets of two transmissions never interleave. SendRequest registers
 * a promise under a fresh id in m_pending and waits for deliverResponse to fulfil it.
 */
#include "transport/transmission_port_listener.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <iterator>
#include <random>
#include <thread>
#include <utility>

#include "device/event.h"
#include "device/event_header.h"
#include "transport/command_builder.h"
#include "transport/console_logger.h"
#include "transport/constants.h"
#include "transport/files_builder.h"
#include "transport/module_data.h"
#include "transport/request_builder.h"
#include "transport/rle_compressor.h"
#include "transport/send_report.h"

namespace vetra::internal {

namespace {
constexpr const char* kTag = "TransmissionPortListener";

using Transmission::TransmissionType;

ILogger* logger() {
    return ConsoleLogger::getInstance();
}

// Copies rather than casts, so the body need not be aligned for a 16-bit read; the bytes are taken
// in host order.
uint16_t readU16(const uint8_t* bytes) {
    uint16_t value;
    std::memcpy(&value, bytes, sizeof(value));
    return value;
}

// A dropped module record: the id's first drop gets a line of its own (the
// first format, with the id), later ones one line at most per interval with
// their count (the second format, with the id and the count).
void logModuleDrop(DropReportLimiter& limiter, int64_t nowMs, uint16_t id, const char* firstLine,
                   const char* laterLine) {
    // A count of 0 logs nothing.
    const std::size_t count = limiter.drop(id, nowMs);
    if (count == 1) {
        logger()->logWarning(kTag, firstLine, static_cast<unsigned>(id));
    } else if (count > 1) {
        logger()->logWarning(kTag, laterLine, static_cast<unsigned>(id), count);
    }
}

// The request's wire payload, or nothing for a type the device does not know.
std::optional<std::vector<uint8_t>> buildRequestPayload(const Request::Request& request,
                                                        uint32_t id) {
    using Request::RequestBuilder;
    using Request::RequestType;
    switch (request.type) {
        case RequestType::Handshake:
            // Handshake reads the first body byte as the connection source, and the module and LED
            // requests read the first two body bytes as an id.
            return RequestBuilder::buildHandshake(
                id, static_cast<Request::HostConnectionSource>(request.body[0]));
        case RequestType::Status:
            return RequestBuilder::buildStatus(id);
        case RequestType::ProductSKU:
            return RequestBuilder::buildProductSKU(id);
        case RequestType::ProductSerialNumber:
            return RequestBuilder::buildProductSerialNumber(id);
        case RequestType::ConfigHash:
            return RequestBuilder::buildConfigHash(id);
        case RequestType::AssignedId:
            return RequestBuilder::buildAssignedId(id);
        case RequestType::Faults:
            return RequestBuilder::buildFaults(id);
        case RequestType::ModuleStatus:
            return RequestBuilder::buildModuleStatus(id, readU16(request.body));
        case RequestType::ModuleData:
            return RequestBuilder::buildModuleData(id, readU16(request.body));
        case RequestType::LEDChannelStatus:
            return RequestBuilder::buildLEDChannelStatus(id, readU16(request.body));
        case RequestType::LEDZoneStatus:
            return RequestBuilder::buildLEDZoneStatus(id, readU16(request.body));
        case RequestType::LatestEvent:
            return RequestBuilder::buildLatestEvent(id);
        case RequestType::EventFlags:
            return RequestBuilder::buildEventFlags(id);
        case RequestType::ConfigFull:
            return RequestBuilder::buildConfigFull(id);
    }
    // Reached when request.type holds a value outside the listed cases.
    return std::nullopt;
}
}  // namespace

TransmissionPortListener::TransmissionPortListener(IVetraTransmissionHandler& handler,
                                                   std::shared_ptr<DeviceClock> clock)
    : m_handler(handler), m_clock(clock ? std::move(clock) : steadyDeviceClock()) {
    logger()->logVerbose(kTag, "Creating TransmissionPortListener");
}

// The transport refers to the framer: it goes first.
TransmissionPortListener::~TransmissionPortListener() {
    m_transport.reset();
    m_framer.reset();
}

void TransmissionPortListener::setWriteCallback(WriteCallback callback) {
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // Kept here as well, so a later Init can hand it to the framer it creates.
    m_writeCallback = std::move(callback);
    if (m_framer) {
        m_framer->setWriteCallback(m_writeCallback);
    }
}

void TransmissionPortListener::ingressBytes(const uint8_t* bytes, std::size_t len) {
    if (m_framer && bytes != nullptr) {
        // Before Init there is no framer, and arriving bytes are dropped.
        m_framer->processReadData(bytes, len);
    }
}

void TransmissionPortListener::Init() {
    // Held so that no send runs on a transport while it is being replaced.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    // The old transport goes before the framer it refers to is replaced.
    m_transport.reset();
    m_framer = std::make_unique<PacketSerial<Packet>>(&m_encoder, Packet::maxPacketSize());
    if (m_writeCallback) {
        m_framer->setWriteCallback(m_writeCallback);
    }
    m_transport = std::make_unique<VetraTP<Packet>>(*m_framer);
    m_transport->setOnNewTransmission([this](Transmission::Transmission* t) {
        const RefPtr<Transmission::Transmission> held(t);
        HandleTransmission(*t);
    });
    // Starts the transport as soon as it is built.
    ReadDataStream();
}

void TransmissionPortListener::ReadDataStream() {
    if (m_transport) {
        m_transport->start();
    }
}

// The send lock for one transmission and for those queued while it is
// written. A thread that already holds it (a send from inside the write
// callback) takes nothing: it may use what the lock guards as it is.
class TransmissionPortListener::SendTurn {
  public:
    explicit SendTurn(TransmissionPortListener& listener)
        : m_listener(listener), m_nested(listener.sendsOnThisThread()) {
        if (!m_nested) {
            m_listener.m_sendMutex.lock();
            // The id is stored only after the lock is taken, so sendsOnThisThread can be true only
            // for the holder.
            m_listener.m_sendingThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        }
    }
    ~SendTurn() {
        if (!m_nested) {
            // send writes every queued transmission before its turn ends.
            m_listener.m_sendingThread.store(std::thread::id(), std::memory_order_relaxed);
            m_listener.m_sendMutex.unlock();
        }
    }
    SendTurn(const SendTurn&) = delete;
    SendTurn& operator=(const SendTurn&) = delete;

    bool nested() const { return m_nested; }

  private:
    TransmissionPortListener& m_listener;
    const bool m_nested;
};

bool TransmissionPortListener::sendsOnThisThread() const {
    // A thread finds its own id here only while it holds the lock: it clears
    // the field before letting go, and sees its own writes in order.
    return m_sendingThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

TransmissionPortListener::WriteOutcome TransmissionPortListener::writeTransmission(
    const uint8_t* bytes, std::size_t len, TransmissionType type) {
    // A port of the caller's may throw from its write (a port gone); that
    // fails this transmission only, and the link stays usable.
    try {
        // A true result from the transport means the write callback took the whole transmission.
        if (m_transport->sendTransmission(bytes, len, type)) {
            return WriteOutcome::Written;
        }
        // Without a write callback the link is down, which the framer has
        // logged; with one, the transmission could not be built.
        return m_writeCallback ? WriteOutcome::Failed : WriteOutcome::Unlinked;
    } catch (const std::exception& e) {
        logger()->logError(kTag, "Write to the port failed: %s", e.what());
    } catch (...) {
        logger()->logError(kTag, "Write to the port failed");
    }
    // Reached only after an exception from the write.
    return WriteOutcome::Failed;
}

bool TransmissionPortListener::send(const uint8_t* bytes, std::size_t len, TransmissionType type) {
    const SendTurn turn(*this);
    if (!m_transport) {
        return false;
    }
    if (turn.nested()) {
        // Writing it now would put its packets between those of the
        // transmission this thread is writing.
        m_queuedSends.push_back(QueuedSend{type, std::vector<uint8_t>(bytes, bytes + len)});
        // Reported as written although it has not been; if it fails, that shows only in the log.
        return true;
    }
    const WriteOutcome outcome = writeTransmission(bytes, len, type);
    // Writing a queued transmission may queue more behind it. Each one stands
    // for itself: one that fails is logged and the others still go out.
    while (!m_queuedSends.empty()) {
        const QueuedSend next = std::move(m_queuedSends.front());
        m_queuedSends.pop_front();
        // The outcome is ignored: only the outer transmission's failure reaches the caller's
        // SendReport.
        writeTransmission(next.bytes.data(), next.bytes.size(), next.type);
    }
    // Unlinked is not noted as a failure, so a report stays clean, although send still returns
    // false.
    if (outcome == WriteOutcome::Failed) {
        SendReport::noteFailure();
    }
    return outcome == WriteOutcome::Written;
}

void TransmissionPortListener::SendCommand(const Command::CommandHeader& header, const void* body,
                                           std::size_t len) {
    // The send result is dropped; a failure reaches the caller only through an open SendReport.
    const std::vector<uint8_t> payload = Command::CommandBuilder::build(header, body, len);
    send(payload.data(), payload.size(), TransmissionType::Command);
}

void TransmissionPortListener::SendRawCommand(const uint8_t* bytes, std::size_t len) {
    if (bytes == nullptr || len == 0) {
        return;
    }
    send(bytes, len, TransmissionType::Command);
}

void TransmissionPortListener::SendFile(Files::FileType type, const uint8_t* data, uint32_t len,
                                        const char* path) {
    {
        // The turn only checks for a transport and is released before the payload is built; send
        // checks again under its own turn.
        const SendTurn turn(*this);
        if (!m_transport) {
            return;
        }
    }
    std::vector<uint8_t> payload;
    switch (type) {
        case Files::FileType::Transfer:
            // Transfer needs a destination path; SendConfig carries the data alone.
            if (path == nullptr) {
                logger()->logError(kTag, "Path required for Transfer file type");
                return;
            }
            payload = Files::FilesBuilder::buildTransfer(path, data, len);
            break;
        case Files::FileType::SendConfig:
            payload = Files::FilesBuilder::buildSendConfig(data, len);
            break;
        case Files::FileType::SetPixelBuffer:
            logger()->logError(kTag, "Use sendPixelBuffer() for SetPixelBuffer type");
            return;
        default:
            logger()->logError(kTag, "Unknown file type: %d", static_cast<int>(type));
            return;
    }
    send(payload.data(), payload.size(), TransmissionType::File);
}

uint32_t TransmissionPortListener::GenerateRequestId() {
    // Draws from the whole 32-bit range, 0 included; collisions with pending ids are handled by
    // the caller's loop.
    std::random_device device;
    std::uniform_int_distribution<uint32_t> distribution;  // the whole 32-bit range
    return distribution(device);
}

void TransmissionPortListener::removePending(uint32_t requestId) {
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pending.erase(requestId);
}

std::optional<Response::Response> TransmissionPortListener::SendRequest(Request::Request& request,
                                                                        int timeoutMs) {
    // Shared, so the promise stays alive for as long as either this waiter or the callback stored
    // in m_pending holds it.
    auto promise = std::make_shared<std::promise<Response::Response>>();
    std::future<Response::Response> future = promise->get_future();
    uint32_t id = 0;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        // A second waiter under the same id would take the other's answer.
        do {
            id = GenerateRequestId();
        } while (m_pending.count(id) != 0);
        m_pending.emplace(
            id, [promise](const Response::Response& response) { promise->set_value(response); });
    }
    // Written back so the caller knows the id, for example to fetch a stored ConfigFull body with
    // GetConfigFullData.
    request.requestId = id;
    logger()->logInfo(kTag, "Sending request with ID: %d with type %d", static_cast<int>(id),
                      static_cast<int>(request.type));

    try {
        bool initialised = false;
        {
            const SendTurn turn(*this);
            // Read under a send turn, so the check does not race with an Init in progress.
            initialised = m_transport != nullptr;
        }
        if (!initialised) {
            logger()->logError(kTag, "VetraTP is not initialized!");
            removePending(id);
            return std::nullopt;
        }
        if (sendsOnThisThread()) {
            // The answer could only come through the write this thread is in.
            logger()->logError(kTag,
                               "Request refused inside a write on the same link! Request ID: %d",
                               static_cast<int>(id));
            removePending(id);
            return std::nullopt;
        }
        const std::optional<std::vector<uint8_t>> payload = buildRequestPayload(request, id);
        if (!payload) {
            logger()->logError(kTag, "Unknown request type: %d", static_cast<int>(request.type));
            removePending(id);
            return std::nullopt;
        }
        if (!send(payload->data(), payload->size(), TransmissionType::Request)) {
            // No answer can come to a request the device never got.
            logger()->logError(kTag, "Request could not be written! Request ID: %d",
                               static_cast<int>(id));
            removePending(id);
            return std::nullopt;
        }
        logger()->logInfo(kTag, "Request sent with ID: %d", static_cast<int>(id));

        // A negative timeout waits zero time, so only an answer already delivered is returned.
        const auto wait = std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
        if (future.wait_for(wait) == std::future_status::ready) {
            return future.get();
        }
        std::size_t removed = 0;
        {
            std::lock_guard<std::mutex> lock(m_pendingMutex);
            // Removing the entry under the lock decides the race with deliverResponse: whichever
            // side erases it first wins.
            removed = m_pending.erase(id);
        }
        if (removed == 0) {
            // The answer was delivered between the wait and the removal.
            return future.get();
        }
        logger()->logError(kTag, "Request timed out! Request ID: %d", static_cast<int>(id));
        return std::nullopt;
    } catch (const std::exception& e) {
        logger()->logError(kTag, "Failed to send request: %s", e.what());
        removePending(id);
        return std::nullopt;
    }
}

bool TransmissionPortListener::deliverResponse(const Response::Response& response) {
    const uint32_t id = response.header.requestId;  // a copy: the field is packed
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    auto it = m_pending.find(id);
    if (it == m_pending.end()) {
        return false;
    }
    // The callback runs under m_pendingMutex; it only sets the promise, which wakes the waiter.
    it->second(response);
    // Erased after the call, so a second response with the same id finds nothing and is logged as
    // unknown.
    m_pending.erase(it);
    return true;
}

void TransmissionPortListener::OnResponse(const Response::Response& response) {
    if (!deliverResponse(response)) {
        logger()->logWarning(kTag, "Received response for unknown request ID: %d",
                             static_cast<int>(response.header.requestId));
    }
}

void TransmissionPortListener::HandleTransmission(const Transmission::Transmission& transmission) {
    // decompress releases the reference it is given; this call's own
    // reference keeps the transport's reference intact.
    auto* t = const_cast<Transmission::Transmission*>(&transmission);
    t->ref();
    const RefPtr<Transmission::Transmission> u(RLECompressor::decompress(t));
    if (u == nullptr) {
        logger()->logError(kTag, "HandleTransmission: Failed to decompress transmission");
        return;
    }
    const Transmission::TransmissionHeader* header = u->getHeader();
    // After decompression, dataLength is the size of the expanded payload.
    const std::size_t size = header != nullptr ? header->dataLength : 0;
    // Rejects a dataLength that reaches past the slot, so the payload reads below stay inside it;
    // for example, 520 bytes in a 512-byte slot.
    if (header == nullptr || size + Transmission::kHeaderSize > u->getCapacity()) {
        logger()->logError(kTag, "HandleTransmission: Invalid transmission header");
        return;
    }
    if (header->version != Transmission::kProtocolVersion) {
        logger()->logWarning(
            kTag,
            "HandleTransmission: Dropping transmission with unsupported version %u (Host = %u). %s",
            static_cast<unsigned>(header->version),
            static_cast<unsigned>(Transmission::kProtocolVersion),
            Constants::Firmware::kUpdateNotice);
        return;
    }

    // The handler sees every transmission that passes the checks, including the types routed
    // below.
    m_handler.HandleTransmission(*u);

    const uint8_t* payload = u->getPayloadBytes();
    switch (static_cast<TransmissionType>(header->type)) {
        case TransmissionType::Event:
            handleEvent(payload, size);
            break;
        case TransmissionType::Response:
            handleResponse(payload, size);
            break;
        case TransmissionType::ModuleData:
            handleModuleData(payload, size);
            break;
        // Requests, commands and files go only to the handler.
        default:
            break;
    }
}

void TransmissionPortListener::handleEvent(const uint8_t* payload, std::size_t size) {
    // A payload shorter than an event header is dropped without a log line.
    if (size < sizeof(Eventing::EventHeader)) {
        return;
    }
    Eventing::Event event;
    std::memcpy(&event.header, payload, sizeof(Eventing::EventHeader));
    if (size > sizeof(Eventing::EventHeader)) {
        // At most 4084 - 22 bytes: fits the message's 16-bit length.
        event.setExtraMessage(payload + sizeof(Eventing::EventHeader),
                              static_cast<uint16_t>(size - sizeof(Eventing::EventHeader)));
    }
    m_handler.HandleEvent(event);
}

void TransmissionPortListener::handleResponse(const uint8_t* payload, std::size_t size) {
    if (size < sizeof(Response::ResponseHeader)) {
        logger()->logError(kTag, "HandleTransmission: Invalid Response header");
        return;
    }
    Response::ResponseHeader header;
    // Copied out, because the payload need not be aligned for the header's fields.
    std::memcpy(&header, payload, sizeof(header));
    const uint8_t* body = payload + sizeof(header);
    const std::size_t bodySize = size - sizeof(header);
    const uint32_t id = header.requestId;

    // Every response except a ConfigFull one with a body carries its body to the waiter.
    if (header.type != Request::RequestType::ConfigFull || bodySize == 0) {
        OnResponse(Response::makeResponse(header, body, bodySize));
        return;
    }
    // The full body is kept apart, and only for a request that waits for it;
    // the waiting request gets the header alone.
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        waiting = m_pending.count(id) != 0;
    }
    if (waiting) {
        // The body is stored before delivery, so the waiter woken by delivery already finds it.
        storeConfigBody(id, body, bodySize);
    }
    if (!deliverResponse(Response::makeResponse(header, nullptr, 0))) {
        logger()->logWarning(kTag, "Received response for unknown request ID: %d",
                             static_cast<int>(id));
        if (waiting) {
            dropConfigBody(id);  // it timed out since the check
        }
        logger()->logWarning(kTag,
                             "HandleTransmission: Dropping ConfigFull body for request ID: %d",
                             static_cast<int>(id));
    }
}

void TransmissionPortListener::storeConfigBody(uint32_t requestId, const uint8_t* body,
                                               std::size_t size) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    // A repeated id replaces its body rather than taking a second entry.
    for (auto& entry : m_configBodies) {
        if (entry.first == requestId) {
            entry.second.assign(body, body + size);
            return;
        }
    }
    // The oldest entry is evicted, so the store never holds more than kMaxStoredConfigBodies
    // bodies.
    if (m_configBodies.size() >= kMaxStoredConfigBodies) {
        logger()->logWarning(kTag, "ConfigFull store full, dropping body for request ID: %d",
                             static_cast<int>(m_configBodies.front().first));
        m_configBodies.pop_front();
    }
    m_configBodies.emplace_back(requestId, std::vector<uint8_t>(body, body + size));
}

void TransmissionPortListener::dropConfigBody(uint32_t requestId) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    for (auto it = m_configBodies.begin(); it != m_configBodies.end(); ++it) {
        if (it->first == requestId) {
            m_configBodies.erase(it);
            return;
        }
    }
}

// A body is handed out once; a second call for the same id returns false.
bool TransmissionPortListener::GetConfigFullData(uint32_t requestId, std::vector<uint8_t>& out) {
    std::lock_guard<std::mutex> lock(m_configMutex);
    for (auto it = m_configBodies.begin(); it != m_configBodies.end(); ++it) {
        if (it->first == requestId) {
            out = it->second;
            m_configBodies.erase(it);
            return true;
        }
    }
    return false;
}

void TransmissionPortListener::handleModuleData(const uint8_t* payload, std::size_t size) {
    if (size < sizeof(ModuleData::ModuleDataHeader)) {
        logger()->logError(kTag, "HandleTransmission: Invalid ModuleData header");
        return;
    }
    // Held across all records of the payload, so a pop sees either none or all of them.
    std::lock_guard<std::mutex> lock(m_moduleDataMutex);
    ModuleData::forEachRecord(
        payload, size, [this](uint16_t id, const uint8_t* data, std::size_t length) {
            auto it = m_moduleData.find(id);
            if (it == m_moduleData.end()) {
                // New ids are refused once kMaxModuleIds ids hold queues, while ids already
                // present still take records.
                if (m_moduleData.size() >= kMaxModuleIds) {
                    logModuleDrop(m_newcomerDrops, m_clock->nowMs(), id,
                                  "Module data queues full, dropping record for id %u",
                                  "Module data queues full, dropped records for id %u: %zu since "
                                  "the last report");
                    return;
                }
                it = m_moduleData.emplace(id, std::deque<std::vector<uint8_t>>()).first;
            }
            // A full queue gives up its oldest record, so the newest one is always kept.
            if (it->second.size() >= kMaxModuleRecordsPerId) {
                logModuleDrop(m_oldestDrops, m_clock->nowMs(), id,
                              "Module data queue for id %u full, dropping oldest record",
                              "Module data queue for id %u full, dropped %zu oldest records "
                              "since the last report");
                it->second.pop_front();
            }
            it->second.emplace_back(data, data + length);
        });
}

bool TransmissionPortListener::TryPopModuleDataRaw(uint16_t moduleId,
                                                   std::vector<std::vector<uint8_t>>& out) {
    std::lock_guard<std::mutex> lock(m_moduleDataMutex);
    auto it = m_moduleData.find(moduleId);
    if (it == m_moduleData.end() || it->second.empty()) {
        return false;
    }
    // Moves every queued record out and erases the id, freeing a place for a new id under
    // kMaxModuleIds.
    out.assign(std::make_move_iterator(it->second.begin()),
               std::make_move_iterator(it->second.end()));
    m_moduleData.erase(it);
    return true;
}

}  // namespace vetra::internal
