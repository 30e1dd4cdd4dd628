// Test support: inaccessible address space reserved by a test, to steer
// where the system places the allocator's next region. src/posix and
// src/win32 beside this file implement it for each platform.
#ifndef TARVIK_CONTAINER_TEST_HEAP_ADDRESS_SPACE_HPP
#define TARVIK_CONTAINER_TEST_HEAP_ADDRESS_SPACE_HPP

#include <cstddef>

namespace heap_test {

// The unit of a reservation: addresses and sizes given below are multiples
// of it.
std::size_t reservation_unit();

// Reserves [address, address + size) exactly; null when any of it is in use.
void* reserve_at(void* address, std::size_t size);

// Reserves `size` bytes wherever the system puts a new region; null when
// there is no room.
void* reserve_anywhere(std::size_t size);

// Gives back a reservation made above, whole.
void release_reservation(void* base, std::size_t size);

// Keeps the system from placing a region right below or right above the
// region [base, base + size): one reservation unit on each side, where that
// address space is still free (a side in use blocks as well). The next
// region of the allocator then starts a segment of its own.
class region_fence {
public:
    region_fence(void* base, std::size_t size);
    ~region_fence();
    region_fence(const region_fence&) = delete;
    region_fence& operator=(const region_fence&) = delete;

private:
    void* below_;
    void* above_;
};

}  // namespace heap_test

#endif
