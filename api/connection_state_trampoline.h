#pragma once

#include <functional>
#include <memory>

namespace vetra::device::detail {

using ConnectionStateFunction = std::function<void(bool)>;

// The C connection-state callback of the C++ devices; user is the
// ConnectionStateFunction to call. Calls nothing for a null user or an empty
// function, and lets no exception out (it is logged).
void connectionStateTrampoline(bool connected, void* user) noexcept;

// Destroys a function that is no longer registered. When that function is
// running on this thread right now (it replaced itself), it is destroyed once
// it has returned instead.
void retireConnectionStateFunction(std::unique_ptr<ConnectionStateFunction> function) noexcept;

}  // namespace vetra::device::detail
