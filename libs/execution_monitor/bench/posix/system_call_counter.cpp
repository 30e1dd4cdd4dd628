#include "system_call_counter.hpp"

#include <linux/perf_event.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace {

// The tracepoint's id, as tracefs publishes it (mounted in either place).
long sys_enter_tracepoint_id() noexcept {
    for (char const* path : {"/sys/kernel/tracing/events/raw_syscalls/sys_enter/id",
                             "/sys/kernel/debug/tracing/events/raw_syscalls/sys_enter/id"}) {
        if (std::FILE* f = std::fopen(path, "r")) {
            long id = -1;
            int const read = std::fscanf(f, "%ld", &id);
            std::fclose(f);
            if (read == 1) return id;
        }
    }
    return -1;
}

}  // namespace

system_call_counter::system_call_counter() noexcept {
    long const id = sys_enter_tracepoint_id();
    if (id < 0) return;
    perf_event_attr attr{};
    attr.type = PERF_TYPE_TRACEPOINT;
    attr.size = sizeof(attr);
    attr.config = static_cast<std::uint64_t>(id);
    attr.disabled = 1;
    // This thread only, on any CPU: the calls of the measured loop.
    event_ = static_cast<int>(::syscall(SYS_perf_event_open, &attr, 0, -1, -1, PERF_FLAG_FD_CLOEXEC));
    // The call that stops the count is counted itself: measured once here,
    // taken off every count.
    start();
    own_calls_ = stop();
}

system_call_counter::~system_call_counter() {
    if (event_ >= 0) ::close(event_);
}

void system_call_counter::start() noexcept {
    if (event_ < 0) return;
    ::ioctl(event_, PERF_EVENT_IOC_RESET, 0);
    ::ioctl(event_, PERF_EVENT_IOC_ENABLE, 0);
}

std::uint64_t system_call_counter::stop() noexcept {
    if (event_ < 0) return 0;
    ::ioctl(event_, PERF_EVENT_IOC_DISABLE, 0);
    std::uint64_t count = 0;
    if (::read(event_, &count, sizeof(count)) != static_cast<ssize_t>(sizeof(count))) return 0;
    return count > own_calls_ ? count - own_calls_ : 0;
}
