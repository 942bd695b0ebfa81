/*
 * Plays the device end of a host link for tests. The HostReader constructor makes a socketpair and
 * keeps its host end: a test writes through writer(), while a delivery thread reads what the
 * device sends, passes it to the HostReader and counts the bytes for waitUntilDelivered. The
 * OnDescriptor constructor runs on a descriptor the test owns and has no host end. In both cases a
 * device thread polls the device end and a stop pipe and feeds incoming bytes to m_reader.
 * onTransmission queues each transmission in m_received under m_mutex, where the wait methods look
 * for it, and answers requests that have a registered responder. The send methods frame payloads
 * the way DeviceWireReader expects and write them under m_sendMutex.
 */
#include "support/fake_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "transport/cobs_encoder.h"
#include "transport/module_data.h"
#include "transport/response.h"
#include "transport/rle_compressor.h"

namespace vetra::test {

namespace {
using internal::Transmission::TransmissionHeader;
using internal::Transmission::TransmissionType;

constexpr std::size_t kReadSize = 512;

// Writes every byte to a socket or a terminal, blocking or not; false when
// the far end is gone.
bool writeAll(int fd, const uint8_t* bytes, std::size_t len) {
    while (len > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. ENOTSOCK means
        // the descriptor is not a socket, such as a terminal, so the same bytes are retried with
        // write.
        ssize_t n = ::send(fd, bytes, len, MSG_NOSIGNAL);
        if (n < 0 && errno == ENOTSOCK) {
            n = ::write(fd, bytes, len);
        }
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A host that stopped reading: give up rather than hang.
                pollfd pfd{fd, POLLOUT, 0};
                // A non-blocking descriptor gets up to one second to become writable before the
                // write gives up.
                if (::poll(&pfd, 1, 1000) <= 0) {
                    return false;
                }
                continue;
            }
            return false;
        }
        // A partial write advances the pointer and loops until every byte is out.
        bytes += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}
}  // namespace

FakeDevice::FakeDevice(HostReader toHost) : m_toHost(std::move(toHost)) {
    int fds[2];
    // fds[0] becomes the host end and fds[1] the device end, and both close on exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        throw std::runtime_error("socketpair failed");
    }
    // The stop pipe is how the destructor wakes the device thread out of its blocking poll.
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("pipe failed");
    }
    m_hostFd = fds[0];
    m_deviceFd = fds[1];
    // The threads start only after every descriptor is set, because both loops use them at once.
    m_deviceThread = std::thread([this] { deviceLoop(); });
    m_deliveryThread = std::thread([this] { deliveryLoop(); });
}

// m_ownsLink is false, so no delivery thread starts and the destructor leaves the test's
// descriptor open.
FakeDevice::FakeDevice(OnDescriptor device) : m_deviceFd(device.fd), m_ownsLink(false) {
    if (::pipe2(m_stopPipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    m_deviceThread = std::thread([this] { deviceLoop(); });
}

FakeDevice::~FakeDevice() {
    const uint8_t stop = 1;
    // The stop byte makes the device thread's poll return; the write is retried if a signal
    // interrupts it.
    while (::write(m_stopPipe[1], &stop, 1) < 0 && errno == EINTR) {
    }
    if (m_ownsLink) {
        // Wakes the delivery thread with end of stream.
        ::shutdown(m_hostFd, SHUT_RDWR);
        ::shutdown(m_deviceFd, SHUT_RDWR);
    }
    // The threads are joined before any descriptor is closed, so neither loop reads a closed or
    // reused descriptor.
    m_deviceThread.join();
    // With the OnDescriptor constructor no delivery thread was started, so it is not joinable.
    if (m_deliveryThread.joinable()) {
        m_deliveryThread.join();
    }
    if (m_ownsLink) {
        ::close(m_hostFd);
        ::close(m_deviceFd);
    }
    ::close(m_stopPipe[0]);
    ::close(m_stopPipe[1]);
}

FakeDevice::HostWriter FakeDevice::writer() {
    if (!m_ownsLink) {
        throw std::logic_error("the host end of this fake device is not in the test");
    }
    // The returned writer captures this, so it must not be called after the FakeDevice is
    // destroyed. A failed write is silently ignored.
    return [this](const uint8_t* bytes, std::size_t len) { writeAll(m_hostFd, bytes, len); };
}

void FakeDevice::deliveryLoop() {
    uint8_t buffer[kReadSize];
    for (;;) {
        const ssize_t n = ::read(m_hostFd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // End of stream, from shutdown in the destructor or the peer closing, or a read error ends
        // the delivery thread.
        if (n <= 0) {
            return;
        }
        // Bytes are counted only after m_toHost has handled them, so waitUntilDelivered returns
        // once the host side has seen them, not merely once they were read.
        m_toHost(buffer, static_cast<std::size_t>(n));
        {
            std::lock_guard<std::mutex> lock(m_deliveryMutex);
            m_bytesDelivered += static_cast<std::size_t>(n);
        }
        m_deliveredChanged.notify_all();
    }
}

void FakeDevice::deviceLoop() {
    uint8_t buffer[4096];
    for (;;) {
        pollfd fds[2] = {{m_deviceFd, POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // The stop signal takes priority over pending data, so the loop exits even while the host
        // keeps writing.
        if (fds[1].revents != 0) {
            return;
        }
        const ssize_t n = ::read(m_deviceFd, buffer, sizeof(buffer));
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        // Only this thread feeds m_reader, which keeps the reader's rule of one feeding thread at
        // a time.
        m_reader.feed(buffer, static_cast<std::size_t>(n));
    }
}

void FakeDevice::onTransmission(DeviceTransmission t) {
    // The responder is copied under the lock and called after releasing it, so it may send or
    // register responders without deadlocking on m_mutex. A returned body is passed to respond
    // together with the request.
    Responder responder;
    const std::optional<DeviceRequest> request = parseDeviceRequest(t);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (request) {
            auto it = m_responders.find(request->type);
            if (it != m_responders.end()) {
                responder = it->second;
            }
        }
        // The transmission is queued even when a responder handles it, so tests can still inspect
        // the request.
        m_received.push_back(std::move(t));
    }
    m_receivedChanged.notify_all();
    if (responder) {
        if (std::optional<Bytes> body = responder(*request)) {
            respond(*request, *body);
        }
    }
}

void FakeDevice::wireError(const std::string& what) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lastWireError = what;
    }
    ++m_wireErrors;
}

std::string FakeDevice::lastWireError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastWireError;
}

std::optional<DeviceTransmission> FakeDevice::nextTransmission(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The wait gives up only if the timeout expires with the queue still empty.
    if (!m_receivedChanged.wait_for(lock, timeout, [this] { return !m_received.empty(); })) {
        return std::nullopt;
    }
    DeviceTransmission t = std::move(m_received.front());
    m_received.pop_front();
    return t;
}

std::optional<DeviceTransmission> FakeDevice::nextTransmission(TransmissionType type,
                                                               std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto find = [this, type] {
        return std::find_if(m_received.begin(), m_received.end(),
                            [type](const DeviceTransmission& t) { return t.type == type; });
    };
    // The search runs again after the wait and takes the oldest transmission of that type, leaving
    // the others in their order.
    if (!m_receivedChanged.wait_for(lock, timeout, [&] { return find() != m_received.end(); })) {
        return std::nullopt;
    }
    auto it = find();
    DeviceTransmission t = std::move(*it);
    m_received.erase(it);
    return t;
}

std::optional<DeviceRequest> FakeDevice::nextRequest(std::chrono::milliseconds timeout) {
    std::optional<DeviceTransmission> t = nextTransmission(TransmissionType::Request, timeout);
    return t ? parseDeviceRequest(t->payload) : std::nullopt;
}

std::vector<DeviceTransmission> FakeDevice::takeTransmissions(std::size_t count,
                                                              std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The result is ignored: at the timeout the method returns whatever has arrived, which may be
    // fewer than count, and it clears all of them, even beyond count.
    m_receivedChanged.wait_for(lock, timeout, [&] { return m_received.size() >= count; });
    std::vector<DeviceTransmission> out(std::make_move_iterator(m_received.begin()),
                                        std::make_move_iterator(m_received.end()));
    m_received.clear();
    return out;
}

void FakeDevice::setResponder(internal::Request::RequestType type, Responder responder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_responders[type] = std::move(responder);
}

Bytes FakeDevice::frameTransmission(TransmissionType type, const Bytes& payload,
                                    const SendOptions& options) {
    Bytes wirePayload = payload;
    uint8_t flags = 0;
    // The compressed form is used only when it is complete and strictly shorter. Otherwise the
    // plain payload is sent with the compressed flag clear.
    if (options.compress) {
        Bytes encoded(internal::Transmission::kMaxTransmissionSize);
        const internal::RLECompressor::EncodeResult r = internal::RLECompressor::compressToBuffer(
            payload.data(), payload.size(), encoded.data(), encoded.size());
        if (r.complete && r.written < payload.size()) {
            encoded.resize(r.written);
            wirePayload = std::move(encoded);
            flags = internal::Transmission::kFlagCompressed;
        }
    }
    TransmissionHeader header{};
    header.type = static_cast<uint8_t>(type);
    header.dataLength = static_cast<uint32_t>(wirePayload.size());
    // This is the same rounding the reader checks: one packet for each 249 bytes, counting the
    // header, rounded up.
    header.packetCount = static_cast<uint16_t>(
        (kWireHeaderSize + wirePayload.size() + kWireBodySize - 1) / kWireBodySize);
    header.flags = flags;
    header.version = options.version;
    Bytes image(kWireHeaderSize);
    std::memcpy(image.data(), &header, kWireHeaderSize);
    image.insert(image.end(), wirePayload.begin(), wirePayload.end());

    Bytes out;
    internal::COBSEncoder cobs;
    // The header and payload image is cut into bodies of at most 249 bytes. Each body gets a
    // four-byte packet header with the id low byte first, is COBS-encoded and ends with a 0x00
    // delimiter.
    for (std::size_t id = 0, offset = 0; offset < image.size(); ++id, offset += kWireBodySize) {
        const std::size_t length = std::min(kWireBodySize, image.size() - offset);
        // The body length always fits in one byte because it never exceeds 249.
        Bytes raw = {static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8),
                     static_cast<uint8_t>(length), 0};
        raw.insert(raw.end(), image.begin() + offset, image.begin() + offset + length);
        Bytes encoded(cobs.getEncodedBufferSize(raw.size()));
        encoded.resize(cobs.encode(raw.data(), raw.size(), encoded.data()));
        out.insert(out.end(), encoded.begin(), encoded.end());
        out.push_back(0x00);
    }
    return out;
}

void FakeDevice::writeToHost(const Bytes& bytes) {
    // m_sendMutex keeps concurrent senders from interleaving their frames, and bytes are counted
    // only after a complete write.
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (writeAll(m_deviceFd, bytes.data(), bytes.size())) {
        m_bytesSent += bytes.size();
    }
}

void FakeDevice::sendTransmission(TransmissionType type, const Bytes& payload,
                                  const SendOptions& options) {
    writeToHost(frameTransmission(type, payload, options));
}

Bytes FakeDevice::responsePayload(internal::Request::RequestType type, uint32_t requestId,
                                  const Bytes& body) {
    internal::Response::ResponseHeader header{type, requestId};
    Bytes payload(sizeof(header));
    std::memcpy(payload.data(), &header, sizeof(header));
    payload.insert(payload.end(), body.begin(), body.end());
    return payload;
}

void FakeDevice::sendResponse(internal::Request::RequestType type, uint32_t requestId,
                              const Bytes& body, const SendOptions& options) {
    sendTransmission(TransmissionType::Response, responsePayload(type, requestId, body), options);
}

Bytes FakeDevice::eventPayload(const internal::Eventing::EventHeader& header, const Bytes& extra) {
    Bytes payload(sizeof(header));
    std::memcpy(payload.data(), &header, sizeof(header));
    payload.insert(payload.end(), extra.begin(), extra.end());
    return payload;
}

void FakeDevice::sendEvent(const internal::Eventing::EventHeader& header, const Bytes& extra) {
    // Events and module data always go out with default send options.
    sendTransmission(TransmissionType::Event, eventPayload(header, extra));
}

Bytes FakeDevice::moduleDataPayload(uint16_t moduleId, const Bytes& data) {
    internal::ModuleData::ModuleDataHeader header{};
    header.type = internal::ModuleData::ModuleDataType::NewData;
    header.data.dataUnit.id = moduleId;
    header.data.dataUnit.len = static_cast<uint16_t>(data.size());
    Bytes payload(sizeof(header));
    std::memcpy(payload.data(), &header, sizeof(header));
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

void FakeDevice::sendModuleData(uint16_t moduleId, const Bytes& data) {
    sendTransmission(TransmissionType::ModuleData, moduleDataPayload(moduleId, data));
}

void FakeDevice::sendRaw(const Bytes& bytes) {
    writeToHost(bytes);
}

bool FakeDevice::waitUntilDelivered(std::chrono::milliseconds timeout) {
    // Without a host end there is no delivery thread to wait for.
    if (!m_ownsLink) {
        return false;
    }
    std::size_t sent = 0;
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        // This snapshot means the wait covers only bytes sent before the call, not bytes sent
        // while waiting.
        sent = m_bytesSent;
    }
    std::unique_lock<std::mutex> lock(m_deliveryMutex);
    return m_deliveredChanged.wait_for(lock, timeout, [&] { return m_bytesDelivered >= sent; });
}

}  // namespace vetra::test
