// Handles as file descriptors for the handle owner's tests.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "../handle_support.hpp"

namespace handle_support {

using tarvik::detail::win32::fd_to_handle;
using tarvik::detail::win32::handle_to_fd;

const int invalid_handle_error = EBADF;

// `pipe` puts the read end at index 0 and the write end at index 1; on failure both ends stay
// null.
pipe_ends make_pipe() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    return {fd_to_handle(fds[0]), fd_to_handle(fds[1])};
}

// `F_GETFD` returns -1 for a descriptor that is not open.
bool is_open(handle h) { return fcntl(handle_to_fd(h), F_GETFD) != -1; }

// A descriptor is inheritable when its close-on-exec flag is clear.
bool is_inheritable(handle h) { return (fcntl(handle_to_fd(h), F_GETFD) & FD_CLOEXEC) == 0; }

bool write_byte(handle h, char c) { return write(handle_to_fd(h), &c, 1) == 1; }
bool read_byte(handle h, char* c) { return read(handle_to_fd(h), c, 1) == 1; }

void close_quietly(handle h) { close(handle_to_fd(h)); }

}  // namespace handle_support
