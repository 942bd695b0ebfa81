#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace vetra::internal {

// Intrusive reference count shared by transmissions and event payloads. The
// count is atomic, so holders may drop their reference on any thread.
class RefCounted {
  public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    // Drops one reference; the last one destroys the object. Derived classes
    // whose memory did not come from new override this.
    virtual void unref() const {
        if (decrementRefCount()) {
            delete this;
        }
    }

    void ref() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }

    // True when this dropped the last reference; the caller then disposes.
    bool decrementRefCount() const {
        return m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1;
    }

  protected:
    virtual ~RefCounted() = default;

  private:
    mutable std::atomic<uint32_t> m_refCount{1};
};

// Gives back the one reference a RefPtr holds.
struct Unref {
    void operator()(const RefCounted* object) const noexcept { object->unref(); }
};

// Holds one reference and gives it back however the scope is left.
template <typename T>
using RefPtr = std::unique_ptr<T, Unref>;

}  // namespace vetra::internal
