// System handles: duplication within the current process with the same
// access, not inheritable; closing.
#ifndef WIN32_LEAN_AND_MEAN
#  define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "../platform.hpp"
#include "../seams.hpp"

namespace tarvik::type_erasure::detail::platform {

int duplicate_handle(win32::handle h, win32::handle* out) noexcept {
    if (int error = take_creation_failure()) return error;
    HANDLE self = GetCurrentProcess();
    HANDLE copy = nullptr;
    // Access 0 with DUPLICATE_SAME_ACCESS: the copy has the original's rights.
    if (!DuplicateHandle(self, h, self, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        return static_cast<int>(GetLastError());
    }
    *out = copy;
    return 0;
}

int close_handle(win32::handle h) noexcept {
    report(event::close_handle, reinterpret_cast<std::intptr_t>(h));
    return CloseHandle(h) ? 0 : static_cast<int>(GetLastError());
}

}  // namespace tarvik::type_erasure::detail::platform
