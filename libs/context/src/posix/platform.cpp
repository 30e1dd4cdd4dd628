// POSIX implementation of the context library's platform contract.
#include "../platform.hpp"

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

void end_process_now(int status) noexcept { ::_exit(status); }

}  // namespace tarvik::context::detail::platform
