/*
 * Builds a Handshake response body by filling a ResponseHandshakeInfo and copying its raw bytes,
 * and installs that body as a fixed responder on a FakeDevice.
 */
#include "support/handshake_answer.h"

#include <algorithm>
#include <cstring>

#include "device/response_handshake_info.h"

namespace vetra::test {

Bytes handshakeBody(const HandshakeAnswer& answer) {
    internal::Response::ResponseHandshakeInfo info{};
    info.status = answer.status;
    // A longer device id is cut to the field's size; a shorter one leaves the rest of the
    // zero-initialised field as zeros.
    std::memcpy(info.deviceId, answer.deviceId.data(),
                std::min(answer.deviceId.size(), sizeof(info.deviceId)));
    info.versionMajor = answer.major;
    info.versionMinor = answer.minor;
    info.versionPatch = answer.patch;
    Bytes body(sizeof(info));
    std::memcpy(body.data(), &info, sizeof(info));
    return body;
}

void answerHandshakes(FakeDevice& device, const HandshakeAnswer& answer) {
    // The body is built once, and the lambda keeps a copy and returns it for every Handshake
    // request.
    const Bytes body = handshakeBody(answer);
    device.setResponder(internal::Request::RequestType::Handshake,
                        [body](const DeviceRequest&) { return std::optional<Bytes>(body); });
}

}  // namespace vetra::test
