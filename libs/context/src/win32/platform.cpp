// Windows implementation of the context library's platform contract.
#include "../platform.hpp"

#include <windows.h>

#include <stdlib.h>

namespace tarvik::context::detail::platform {

int query_page_size(std::size_t* bytes) noexcept {
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);  // cannot fail
    if (info.dwPageSize == 0) return ERROR_INVALID_DATA;
    *bytes = info.dwPageSize;
    return 0;
}

// Two pages, laid out as the system lays out a thread's stack: a reserved
// page at the bottom and above it a guard page, whose first touch the system
// reports as a stack overflow (the context's stack limits span both). The
// compilers probe frames larger than a page, so no frame jumps the guard.
std::size_t guard_bytes(std::size_t page) noexcept { return 2 * page; }

// The stack is committed whole: Wine cannot grow a stack through a guard
// page, and a committed stack never fails for want of memory later.
void* map_guarded_stack(std::size_t usable, std::size_t page) noexcept {
    std::size_t const guard = guard_bytes(page);
    auto* const base =
        static_cast<unsigned char*>(::VirtualAlloc(nullptr, guard + usable, MEM_RESERVE, PAGE_NOACCESS));
    if (base == nullptr) return nullptr;
    if (::VirtualAlloc(base + page, page, MEM_COMMIT, PAGE_READWRITE | PAGE_GUARD) == nullptr ||
        ::VirtualAlloc(base + guard, usable, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
        ::VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return base;
}

void unmap_guarded_stack(void* base, std::size_t) noexcept { ::VirtualFree(base, 0, MEM_RELEASE); }

// The C runtime's immediate exit: no exit-time handlers, no stream flushing.
void end_process_now(int status) noexcept { ::_exit(status); }

}  // namespace tarvik::context::detail::platform
