#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vetra::internal {

// The byte transport under a device connection: framed packets go out through
// writeBytes, received bytes come in through the read callback.
class ISerialIO {
  public:
    using ReadCallback = std::function<void(const uint8_t*, size_t)>;

    virtual ~ISerialIO() = default;

    virtual void writeBytes(const uint8_t* data, size_t length) = 0;
    // Replaces the function that receives incoming bytes; an empty function
    // stops delivery. Bytes are delivered on the port's own thread, or on the
    // writing thread from inside writeBytes (one thread at a time).
    virtual void setReadCallback(ReadCallback callback) = 0;
};

}  // namespace vetra::internal
