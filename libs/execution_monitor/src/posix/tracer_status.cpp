// Debugger presence on Linux: the tracer recorded in this process's status
// file.
//
// Every monitored run asks, so the file is opened once and read again from
// its start with pread on each question. The kernel composes the text afresh
// on every read from offset 0, so the answer is as current as that of a
// fresh open; what is saved is the path lookup, the open and the close.
//
// Invariant: kept_descriptor is -1 or an open descriptor on the status file
//            of the process whose id is kept_process (close-on-exec, so no
//            program this process starts inherits it).
// A forked child inherits the parent's descriptor, which still describes the
// parent: the child forgets it (and closes its copy) at the fork. A
// descriptor that someone else closed, or whose number now names another
// file, is recognised by a failed read or by the process id in the text, and
// replaced without being closed (the number may be someone else's now).
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr char status_path[] = "/proc/self/status";
// The two lines read, in the order of the file: "Tgid:\t<id>" comes before
// "TracerPid:\t<id>", both after the name line.
constexpr char process_field[] = "Tgid:";
constexpr char tracer_field[] = "TracerPid:";
// The status file is a few kilobytes; both lines are among its first ones.
constexpr std::size_t status_capacity = 4096;
constexpr int no_descriptor = -1;

std::atomic<int> kept_descriptor{no_descriptor};
std::atomic<long> kept_process{0};

// In the child of a fork, the inherited descriptor describes the parent.
void forget_after_fork() noexcept {
    int const inherited = kept_descriptor.exchange(no_descriptor, std::memory_order_relaxed);
    if (inherited != no_descriptor) ::close(inherited);
}

[[maybe_unused]] int const fork_handler_registered = ::pthread_atfork(nullptr, nullptr, &forget_after_fork);

// The fields of the status text that the question needs.
struct status_fields {
    bool have_process = false;
    bool have_tracer = false;
    long process = 0;
    long tracer = 0;
};

template <std::size_t N>
bool starts_with(char const* line, char const* end, char const (&field)[N]) noexcept {
    return static_cast<std::size_t>(end - line) >= N - 1 && std::memcmp(line, field, N - 1) == 0;
}

// The decimal digits of [p, end), blanks skipped.
long decimal_value(char const* p, char const* end) noexcept {
    long v = 0;
    for (; p != end; ++p) {
        if (*p >= '0' && *p <= '9') v = v * 10 + (*p - '0');
    }
    return v;
}

// Reads the two fields from the whole lines of text[0, length), in one pass
// that stops at the tracer's line (the process's line comes before it).
void scan_status(char const* text, std::size_t length, status_fields* f) noexcept {
    char const* line = text;
    char const* const end = text + length;
    while (!f->have_tracer) {
        auto const* eol =
            static_cast<char const*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (eol == nullptr) return;  // the rest is no whole line
        if (starts_with(line, eol, process_field)) {
            f->process = decimal_value(line + sizeof(process_field) - 1, eol);
            f->have_process = true;
        } else if (starts_with(line, eol, tracer_field)) {
            f->tracer = decimal_value(line + sizeof(tracer_field) - 1, eol);
            f->have_tracer = true;
        }
        line = eol + 1;
    }
}

enum class read_outcome { answered, descriptor_unusable, failed };

// Reads the tracer through `fd`, checking that the text is that of
// `process` (when not 0).
read_outcome read_tracer(int fd, long process, long* tracer, int* error) noexcept {
    char text[status_capacity];
    std::size_t length = 0;
    status_fields fields;
    for (;;) {
        ssize_t const got = ::pread(fd, text + length, sizeof(text) - length, static_cast<off_t>(length));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = errno;
            return errno == EBADF || errno == ESPIPE || errno == EISDIR || errno == EINVAL
                       ? read_outcome::descriptor_unusable
                       : read_outcome::failed;
        }
        length += static_cast<std::size_t>(got);
        // Stop as soon as the tracer's line is complete: one read gives the
        // whole text, and asking again only to see its end costs a call.
        fields = status_fields{};
        scan_status(text, length, &fields);
        if (fields.have_tracer || got == 0 || length == sizeof(text)) break;
    }
    if (process != 0 && (!fields.have_process || fields.process != process)) {
        *error = ENOENT;
        return read_outcome::descriptor_unusable;  // not (or no longer) our status file
    }
    if (!fields.have_tracer) {
        *error = ENOENT;
        return read_outcome::failed;
    }
    *tracer = fields.tracer;
    return read_outcome::answered;
}

// Opens a descriptor to keep and makes it the kept one (another thread may
// have been quicker: then its descriptor is used and ours closed).
int keep_new_descriptor(int unusable) noexcept {
    int const fd = ::open(status_path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return no_descriptor;
    kept_process.store(static_cast<long>(::getpid()), std::memory_order_relaxed);
    int expected = unusable;
    if (kept_descriptor.compare_exchange_strong(expected, fd, std::memory_order_acq_rel)) return fd;
    ::close(fd);
    return expected;
}

}  // namespace

int tracer_pid(long* pid) noexcept {
    *pid = 0;
    int error = 0;
    int fd = kept_descriptor.load(std::memory_order_acquire);
    if (fd == no_descriptor) fd = keep_new_descriptor(no_descriptor);
    for (int attempt = 0; fd != no_descriptor && attempt < 2; ++attempt) {
        long tracer = 0;
        switch (read_tracer(fd, kept_process.load(std::memory_order_relaxed), &tracer, &error)) {
            case read_outcome::answered:
                *pid = tracer;
                return 0;
            case read_outcome::failed:
                return error;
            case read_outcome::descriptor_unusable:
                fd = keep_new_descriptor(fd);
                break;
        }
    }
    // No descriptor could be kept: ask through a fresh one.
    int const fresh = ::open(status_path, O_RDONLY | O_CLOEXEC);
    if (fresh < 0) return errno;
    long tracer = 0;
    read_outcome const outcome = read_tracer(fresh, 0, &tracer, &error);
    ::close(fresh);
    if (outcome != read_outcome::answered) return error;
    *pid = tracer;
    return 0;
}

}  // namespace tarvik::monitor_platform
