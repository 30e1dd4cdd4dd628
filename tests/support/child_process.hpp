// Test support: run a program as a child process, without a shell, with a
// chosen environment, and collect its exit status and both output streams.
#ifndef TARVIK_TESTS_SUPPORT_CHILD_PROCESS_HPP
#define TARVIK_TESTS_SUPPORT_CHILD_PROCESS_HPP

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tarvik_test {

struct child_result {
    int exit_code = -1;  // when the child exited
    int signal = 0;      // when a signal ended it
    std::string out;     // standard output
    std::string err;     // standard error

    std::vector<std::string> out_lines() const { return split(out); }
    std::vector<std::string> err_lines() const { return split(err); }

    static std::vector<std::string> split(std::string const& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Variables to set (a value) or remove (nullopt) in the child's environment;
// every other variable of this process is passed on.
using environment_changes = std::map<std::string, std::optional<std::string>>;

struct child_options {
    bool search_path = false;              // look the program up in PATH
    std::chrono::seconds time_limit{120};  // a child still running then is killed
};

inline std::string read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `program` with `arguments`. A child that outlives the time limit is
// killed (it then reports SIGKILL), so a hang fails the test instead of
// stalling the suite. Output goes through temporary files, so a child that
// writes much never blocks on a full pipe.
inline child_result run_child(std::string const& program, std::vector<std::string> const& arguments,
                              environment_changes const& changes = {}, child_options const& options = {}) {
    // Children that end by a fault signal need not leave core files behind.
    rlimit const no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string const entry = *e;
        if (changes.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
    }
    for (auto const& [name, value] : changes) {
        if (value) environment.push_back(name + "=" + *value);
    }

    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    char out_path[] = "/tmp/tarvik-child-out-XXXXXX";
    char err_path[] = "/tmp/tarvik-child-err-XXXXXX";
    int const out_fd = mkstemp(out_path);
    int const err_fd = mkstemp(err_path);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    pid_t pid = 0;
    child_result result;
    int const spawned = options.search_path
                            ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data())
                            : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    if (spawned == 0) {
        auto const deadline = std::chrono::steady_clock::now() + options.time_limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            timespec const pause{0, 5'000'000};
            nanosleep(&pause, nullptr);
        }
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out_fd);
    close(err_fd);
    result.out = read_file(out_path);
    result.err = read_file(err_path);
    unlink(out_path);
    unlink(err_path);
    return result;
}

}  // namespace tarvik_test

#endif
