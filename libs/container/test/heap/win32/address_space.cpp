// Reservations as reserved, uncommitted system regions.
#include "../address_space.hpp"

#include <windows.h>

#include <cstdint>

namespace heap_test {

std::size_t reservation_unit() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity;
}

void* reserve_at(void* address, std::size_t size) {
    // The system would round an unaligned address down, below the caller's.
    if (reinterpret_cast<std::uintptr_t>(address) % reservation_unit() != 0) return nullptr;
    return ::VirtualAlloc(address, size, MEM_RESERVE, PAGE_NOACCESS);
}

void* reserve_anywhere(std::size_t size) { return ::VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS); }

void release_reservation(void* base, std::size_t) { ::VirtualFree(base, 0, MEM_RELEASE); }

}  // namespace heap_test
