// File descriptors as handles: duplication with F_DUPFD_CLOEXEC, closing.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "../platform.hpp"
#include "../seams.hpp"

namespace tarvik::type_erasure::detail::platform {
namespace {
// The null handle is descriptor 0: a duplicate must not land there, or it
// would read as "no handle" and never be closed.
constexpr int lowest_duplicate_fd = 1;

bool is_no_handle(win32::handle h) noexcept { return h == nullptr || h == win32::fd_to_handle(-1); }
}  // namespace

int duplicate_handle(win32::handle h, win32::handle* out) noexcept {
    if (int error = take_creation_failure()) return error;
    if (is_no_handle(h)) return EBADF;
    int fd = fcntl(win32::handle_to_fd(h), F_DUPFD_CLOEXEC, lowest_duplicate_fd);
    if (fd < 0) return errno;
    *out = win32::fd_to_handle(fd);
    return 0;
}

int close_handle(win32::handle h) noexcept {
    report(event::close_handle, reinterpret_cast<std::intptr_t>(h));
    // The descriptor is gone even when close reports EINTR; never retry.
    return ::close(win32::handle_to_fd(h)) == 0 ? 0 : errno;
}

}  // namespace tarvik::type_erasure::detail::platform
