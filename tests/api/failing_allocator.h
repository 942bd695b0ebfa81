#pragma once

// Allocation failures on demand in the api test program, whose global
// operator new failing_allocator.cpp replaces: the calling thread can make
// its n-th allocation from now on throw std::bad_alloc (that one only), and
// counts its allocations and what it still holds. With no failure armed,
// allocation behaves as the usual one.
namespace vetra::test::allocations {

// The n-th allocation on this thread from now on (0: the next) throws; the
// failure then disarms itself.
void failAfter(long n);
void disarm();
// Whether the failure armed by the last failAfter happened.
bool failed();
// Allocations made on this thread.
long made();
// Allocations minus frees on this thread.
long live();

}  // namespace vetra::test::allocations
