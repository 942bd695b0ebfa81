#pragma once

#include <cstdint>
#include <string>

#include "device/event_header.h"
#include "support/fake_device.h"

namespace vetra::test {

struct HandshakeAnswer {
    uint8_t major = 4;
    uint8_t minor = 5;
    uint8_t patch = 3;
    internal::Eventing::Status status = internal::Eventing::Status::Active;
    std::string deviceId = "KL-0042";  // at most 24 characters are sent
};

// The 55-byte body of a Handshake response.
Bytes handshakeBody(const HandshakeAnswer& answer = {});

// Makes the device answer every Handshake request with the answer.
void answerHandshakes(FakeDevice& device, const HandshakeAnswer& answer = {});

}  // namespace vetra::test
