#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

#include "transport/command_header.h"
#include "transport/file_header.h"
#include "transport/request.h"
#include "transport/response.h"

namespace vetra::internal {

// The host end of one device link as the device core sees it.
class ITransmissionPortListener {
  public:
    virtual ~ITransmissionPortListener() = default;
    virtual void Init() = 0;
    virtual void SendCommand(const Command::CommandHeader& header, const void* body,
                             std::size_t len) = 0;
    virtual void SendRawCommand(const uint8_t* bytes, std::size_t len) = 0;
    // Fills in request.requestId and waits at most timeoutMs (a negative
    // timeout waits not at all) for the answer; empty without one. A request
    // that cannot be written (no write callback after a disconnect) or is
    // made from inside the write of another transmission is empty at once.
    virtual std::optional<Response::Response> SendRequest(Request::Request& request,
                                                          int timeoutMs) = 0;
    virtual void SendFile(Files::FileType type, const uint8_t* data, uint32_t len,
                          const char* path) = 0;
};

// A millisecond count of any integer type as a request timeout: negative
// counts become 0 and counts beyond INT_MAX become INT_MAX, so a large
// unsigned timeout never turns into a negative one.
template <typename T>
constexpr int clampTimeoutMs(T ms) {
    static_assert(std::is_integral_v<T>, "a timeout is a whole number of milliseconds");
    if constexpr (std::is_signed_v<T>) {
        if (ms < 0) {
            return 0;
        }
    }
    return static_cast<std::make_unsigned_t<T>>(ms) > static_cast<unsigned>(INT_MAX)
               ? INT_MAX
               : static_cast<int>(ms);
}

}  // namespace vetra::internal
