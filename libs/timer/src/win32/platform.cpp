// The timer library's platform layer on Windows: GetProcessTimes, whose
// FILETIMEs are already 100 ns units.
#include "../platform.hpp"

#include <windows.h>

namespace tarvik::timer::detail::platform {

namespace {
std::int64_t to_100ns(FILETIME const& t) noexcept {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}
}  // namespace

int process_times(std::int64_t* kernel_100ns, std::int64_t* user_100ns) noexcept {
    FILETIME creation, exit, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &creation, &exit, &kernel, &user))
        return static_cast<int>(::GetLastError());
    *kernel_100ns = to_100ns(kernel);
    *user_100ns = to_100ns(user);
    return 0;
}

}  // namespace tarvik::timer::detail::platform
