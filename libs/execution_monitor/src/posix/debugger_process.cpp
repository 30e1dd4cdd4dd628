// Debugger start-up on Linux: SIGTRAP as the breakpoint, and a debugger
// program started without a shell that signals a pipe when it is ready.
// (Whether one is attached is read in tracer_status.cpp.)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "../debugger_command.hpp"
#include "../platform.hpp"

extern char** environ;

namespace tarvik::monitor_platform {
namespace {

constexpr int ready_poll_interval_ms = 50;  // how often a silent debugger is checked on

// The configured debugger command line (the stand-in for the registered
// just-in-time debugger of other platforms).
constexpr char debugger_variable[] = "TARVIK_DEBUGGER";

void close_quietly(int fd) noexcept {
    if (fd >= 0) ::close(fd);
}

}  // namespace

void raise_breakpoint() noexcept { ::raise(SIGTRAP); }

// Linux has no just-in-time debugging: an untraced breakpoint ends the process.
bool offer_breakpoint_to_system() noexcept { return false; }

bool read_debugger_template(char (&out)[debugger_command_size]) noexcept {
    char const* const configured = std::getenv(debugger_variable);
    if (configured == nullptr) return false;
    std::size_t const length = std::strlen(configured);
    if (length >= sizeof(out)) return false;
    std::memcpy(out, configured, length + 1);
    return true;
}

long process_id() noexcept { return static_cast<long>(::getpid()); }

int make_ready_pipe(int* read_fd, int* write_fd) noexcept {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
    *read_fd = fds[0];
    *write_fd = fds[1];
    return 0;
}

void close_ready_pipe(int read_fd, int write_fd) noexcept {
    close_quietly(read_fd);
    close_quietly(write_fd);
}

debugger_outcome start_debugger(char* command_line, int ready_read_fd, int ready_write_fd) noexcept {
    char* argv[detail::debugger_max_arguments + 1];
    posix_spawn_file_actions_t actions;
    if (detail::split_debugger_command(command_line, argv) == 0 ||
        posix_spawn_file_actions_init(&actions) != 0) {
        close_quietly(ready_read_fd);
        close_quietly(ready_write_fd);
        return debugger_outcome::failed;
    }
    // Duplicating a descriptor onto itself clears its close-on-exec flag in
    // the child only: the debugger inherits the write end and nothing else
    // of ours, while other threads that start programs do not.
    posix_spawn_file_actions_adddup2(&actions, ready_write_fd, ready_write_fd);
    pid_t child = 0;
    int const spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close_quietly(ready_write_fd);  // the child's copy is the only one left: EOF when it exits
    if (spawned != 0) {
        close_quietly(ready_read_fd);
        return debugger_outcome::failed;
    }
    // Where the kernel restricts tracing to ancestors, let this debugger in
    // (and only it). Without that restriction the call fails harmlessly.
    ::prctl(PR_SET_PTRACER, static_cast<unsigned long>(child), 0, 0, 0);

    debugger_outcome outcome = debugger_outcome::failed;
    for (;;) {
        pollfd ready{ready_read_fd, POLLIN, 0};
        int const polled = ::poll(&ready, 1, ready_poll_interval_ms);
        if (polled < 0 && errno != EINTR) break;
        if (polled > 0) {
            char byte;
            ssize_t const got = ::read(ready_read_fd, &byte, 1);
            if (got == 1) {
                outcome = debugger_outcome::ready;
                break;
            }
            if (got == 0) {
                // All write ends are closed: the debugger closed its copy or
                // ended. It may still have attached.
                long tracer = 0;
                outcome = tracer_pid(&tracer) == 0 && tracer != 0 ? debugger_outcome::ready
                                                                  : debugger_outcome::exited;
                break;
            }
        }
        long tracer = 0;
        if (tracer_pid(&tracer) == 0 && tracer != 0) {
            outcome = debugger_outcome::ready;
            break;
        }
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            outcome = debugger_outcome::exited;
            break;
        }
    }
    ::close(ready_read_fd);
    if (outcome != debugger_outcome::ready) {
        ::prctl(PR_SET_PTRACER, 0UL, 0, 0, 0);
        int status = 0;
        ::waitpid(child, &status, WNOHANG);  // reap it if it has ended
    }
    return outcome;
}

}  // namespace tarvik::monitor_platform
