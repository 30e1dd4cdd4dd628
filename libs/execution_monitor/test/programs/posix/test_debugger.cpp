// The debugger of the tests: started by attach_debugger with a process id and
// the ready descriptor. It attaches to the process, signals the descriptor,
// detaches and ends. With "refuse" as its first argument it ends at once.
// With "stay" and a process id it attaches and stays attached like an
// interactive debugger (swallowing breakpoints) until it is terminated.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The tracee may allow us in only after we started: try for a while.
bool attach(pid_t pid) {
    int attempts = 0;
    while (ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) {
        if (errno != EPERM || ++attempts > 200) {
            std::fprintf(stderr, "test_debugger: cannot attach to %d: %s\n", static_cast<int>(pid),
                         std::strerror(errno));
            return false;
        }
        usleep(10000);
    }
    int status = 0;
    waitpid(pid, &status, __WALL);
    std::fprintf(stderr, "test_debugger: attached to %d\n", static_cast<int>(pid));
    return true;
}

// Keeps the tracee running: passes its signals on, except breakpoints.
int stay_attached(pid_t pid) {
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, __WALL) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return 0;
        long const signal = WIFSTOPPED(status) && WSTOPSIG(status) != SIGTRAP ? WSTOPSIG(status) : 0;
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(signal));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "refuse") == 0) return 3;
    if (argc >= 3 && std::strcmp(argv[1], "stay") == 0) {
        pid_t const pid = static_cast<pid_t>(std::atol(argv[2]));
        return attach(pid) ? stay_attached(pid) : 1;
    }
    if (argc < 3) return 2;
    pid_t const pid = static_cast<pid_t>(std::atol(argv[1]));
    int const ready_fd = std::atoi(argv[2]);
    if (!attach(pid)) return 1;
    char const ready = '!';
    ssize_t const written = write(ready_fd, &ready, 1);
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return written == 1 ? 0 : 4;
}
