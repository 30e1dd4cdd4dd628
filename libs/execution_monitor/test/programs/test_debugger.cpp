// The debugger of the tests: started by attach_debugger with a process id and
// the ready descriptor. It attaches to the process, signals the descriptor,
// detaches and ends. With "refuse" as its first argument it ends at once.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "refuse") == 0) return 3;
    if (argc < 3) return 2;
    pid_t const pid = static_cast<pid_t>(std::atol(argv[1]));
    int const ready_fd = std::atoi(argv[2]);

    // The tracee may allow us in only after we started: try for a while.
    int attempts = 0;
    while (ptrace(PTRACE_ATTACH, pid, nullptr, nullptr) != 0) {
        if (errno != EPERM || ++attempts > 200) {
            std::fprintf(stderr, "test_debugger: cannot attach to %d: %s\n", static_cast<int>(pid),
                         std::strerror(errno));
            return 1;
        }
        usleep(10000);
    }
    int status = 0;
    waitpid(pid, &status, __WALL);
    std::fprintf(stderr, "test_debugger: attached to %d\n", static_cast<int>(pid));
    char const ready = '!';
    ssize_t const written = write(ready_fd, &ready, 1);
    ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
    return written == 1 ? 0 : 4;
}
