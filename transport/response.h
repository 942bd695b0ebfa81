#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "transport/request.h"

namespace vetra::internal::Response {

// Largest response body: the handshake answer.
inline constexpr std::size_t kResponseBodySize = 55;

#pragma pack(push, 1)
// First bytes of a Response payload: which request it answers.
struct ResponseHeader {
    Request::RequestType type;
    uint32_t requestId;
};

// What a waiting request receives. Body bytes the device did not send are
// zero; a longer body is cut to the first kResponseBodySize bytes.
struct Response {
    ResponseHeader header;
    uint8_t body[kResponseBodySize];
};
#pragma pack(pop)
static_assert(sizeof(ResponseHeader) == 5, "response header is 5 bytes on the wire");
static_assert(sizeof(Response) == 60, "response record is 60 bytes");

// A zero-filled response with the header and at most kResponseBodySize bytes
// of the body (none when body is null).
inline Response makeResponse(const ResponseHeader& header, const uint8_t* body,
                             std::size_t length) {
    Response response{};
    response.header = header;
    if (body != nullptr) {
        std::memcpy(response.body, body, std::min(length, kResponseBodySize));
    }
    return response;
}

}  // namespace vetra::internal::Response
