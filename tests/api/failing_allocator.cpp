// Replaces the global operator new of the api test program: allocation
// failures on demand, and counts of what each thread allocated and still
// holds. With no failure armed it behaves as the usual one.
#include "tests/api/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {
thread_local long t_allocationsBeforeFailure = -1;  // -1: never fail
thread_local bool t_failed = false;                 // the armed failure happened
thread_local long t_allocations = 0;                // made on this thread
thread_local long t_live = 0;                       // allocated minus freed, this thread

void* allocate(std::size_t size) {
    if (t_allocationsBeforeFailure == 0) {
        t_allocationsBeforeFailure = -1;
        t_failed = true;
        throw std::bad_alloc();
    }
    if (t_allocationsBeforeFailure > 0) {
        --t_allocationsBeforeFailure;
    }
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    ++t_allocations;
    ++t_live;
    return block;
}

void* allocateOrNull(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release(void* block) noexcept {
    if (block != nullptr) {
        --t_live;
        std::free(block);
    }
}
}  // namespace

namespace vetra::test::allocations {

void failAfter(long n) {
    t_failed = false;
    t_allocationsBeforeFailure = n;
}

void disarm() {
    t_allocationsBeforeFailure = -1;
}

bool failed() {
    return t_failed;
}

long made() {
    return t_allocations;
}

long live() {
    return t_live;
}

}  // namespace vetra::test::allocations

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocateOrNull(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    release(block);
}
