// Windows implementation of the memory part of the platform contract. The
// system's own regions already have the whole-region semantics the contract
// asks for: a reservation never merges with its neighbours, VirtualQuery
// reports where an allocation begins, and VirtualFree releases one whole
// allocation from its base or nothing. No bookkeeping of our own is needed.
#include <windows.h>

#include <cerrno>

#include "../memory_failure_seam.hpp"
#include "../platform.hpp"

namespace tarvik::container::platform {

int map_region(std::size_t size, bool high, void** base) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::map, &error)) return error;
    // Large blocks that get a region of their own go to the top of the
    // address space, away from the segments, which grow from the bottom.
    const DWORD kind = MEM_RESERVE | MEM_COMMIT | (high ? MEM_TOP_DOWN : 0);
    void* memory = ::VirtualAlloc(nullptr, size, kind, PAGE_READWRITE);
    if (memory == nullptr) return ENOMEM;
    *base = memory;
    return 0;
}

int query_region(const void* address, region_info* info) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::query, &error)) return error;
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(address, &region, sizeof region) != sizeof region) return ENOENT;
    // Only the first run of pages of a private allocation is one of ours: an
    // interior address, free space, an image or a file view is refused.
    if (region.State == MEM_FREE || region.Type != MEM_PRIVATE || region.BaseAddress != address ||
        region.AllocationBase != address) {
        return ENOENT;
    }
    *info = {region.BaseAddress, region.RegionSize, region.State == MEM_COMMIT};
    return 0;
}

int unmap_region(void* base) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::unmap, &error)) return error;
    // Size 0 releases the whole allocation; the system refuses an address
    // where no allocation begins.
    return ::VirtualFree(base, 0, MEM_RELEASE) != 0 ? 0 : EINVAL;
}

}  // namespace tarvik::container::platform
