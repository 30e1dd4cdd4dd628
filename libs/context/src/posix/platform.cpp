// POSIX implementation of the context library's platform contract.
#include "../platform.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik::context::detail::platform {

int query_page_size(std::size_t* bytes) noexcept {
    errno = 0;
    const long answer = ::sysconf(_SC_PAGESIZE);
    if (answer <= 0) return errno != 0 ? errno : EINVAL;
    *bytes = static_cast<std::size_t>(answer);
    return 0;
}

// The compilers here do not probe frames by default: a frame of up to 64 KiB
// that jumps past the stack's bottom still lands in the guard.
std::size_t guard_bytes(std::size_t page) noexcept {
    constexpr std::size_t wide_guard = 64 * 1024;
    return page >= wide_guard ? page : (wide_guard + page - 1) / page * page;
}

void* map_guarded_stack(std::size_t usable, std::size_t page) noexcept {
    std::size_t const guard = guard_bytes(page);
    void* const base = ::mmap(nullptr, guard + usable, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    if (::mprotect(base, guard, PROT_NONE) != 0) {
        ::munmap(base, guard + usable);
        return nullptr;
    }
    return base;
}

void unmap_guarded_stack(void* base, std::size_t total) noexcept { ::munmap(base, total); }

void end_process_now(int status) noexcept { ::_exit(status); }

}  // namespace tarvik::context::detail::platform
