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

// The C runtime's immediate exit: no exit-time handlers, no stream flushing.
void end_process_now(int status) noexcept { ::_exit(status); }

}  // namespace tarvik::context::detail::platform
