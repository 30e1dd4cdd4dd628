// Linux implementation of the memory part of the platform contract: regions
// from anonymous mmap, remembered in a registry so that only whole regions
// are ever released.
#include <sys/mman.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

#include "../memory_failure_seam.hpp"
#include "../platform.hpp"
#include "region_registry.hpp"

namespace tarvik::container::platform {

namespace {

// The registry's lock. std::mutex is constant-initialised and never
// allocates, so it is safe even while this library serves as malloc.
constinit std::mutex g_registry_lock;
constinit posix::region_registry g_registry;

}  // namespace

int map_region(std::size_t size, bool /*high*/, void** base) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::map, &error)) return error;
    std::lock_guard<std::mutex> hold(g_registry_lock);
    if (!g_registry.reserve_one()) return ENOMEM;
    void* memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) return errno != 0 ? errno : ENOMEM;
    g_registry.insert(reinterpret_cast<std::uintptr_t>(memory), size);
    *base = memory;
    return 0;
}

int query_region(const void* address, region_info* info) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::query, &error)) return error;
    std::lock_guard<std::mutex> hold(g_registry_lock);
    const std::size_t size = g_registry.find(reinterpret_cast<std::uintptr_t>(address));
    if (size == 0) return ENOENT;
    *info = {const_cast<void*>(address), size, true};
    return 0;
}

int unmap_region(void* base) noexcept {
    int error = 0;
    if (take_armed_failure(memory_call::unmap, &error)) return error;
    std::lock_guard<std::mutex> hold(g_registry_lock);
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(base);
    const std::size_t size = g_registry.find(key);
    if (size == 0) return EINVAL;
    if (::munmap(base, size) != 0) return errno;
    g_registry.erase(key);
    return 0;
}

}  // namespace tarvik::container::platform
