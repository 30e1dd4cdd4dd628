// Runs a test program as a child process with a chosen environment and
// collects its exit status and both output streams.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_CHILD_PROCESS_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_CHILD_PROCESS_HPP

#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct child_result {
    int exit_code = -1;    // when the child exited
    int signal = 0;        // when a signal ended it
    std::string out;       // standard output
    std::string err;       // standard error

    std::vector<std::string> out_lines() const { return split(out); }
    std::vector<std::string> err_lines() const { return split(err); }

    static std::vector<std::string> split(std::string const& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Variables to set (a value) or remove (nullopt) in the child's environment.
using environment_changes = std::map<std::string, std::optional<std::string>>;

// The sanitizers of the instrumented builds catch fault signals themselves;
// the monitor under test must see them, so the children run with those
// handlers off. The options are ignored by uninstrumented builds.
inline environment_changes const& sanitizer_settings() {
    static environment_changes const settings{
        {"ASAN_OPTIONS",
         "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0:"
         "detect_leaks=0"},
        {"UBSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
        {"TSAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"},
    };
    return settings;
}

inline std::string read_file(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline child_result run_child(std::string const& program, std::vector<std::string> const& arguments,
                              environment_changes const& changes = {}) {
    // Children that end by a fault signal need not leave core files behind.
    rlimit const no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);

    environment_changes all = sanitizer_settings();
    for (auto const& [name, value] : changes) all[name] = value;

    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string const entry = *e;
        if (all.count(entry.substr(0, entry.find('='))) == 0) environment.push_back(entry);
    }
    for (auto const& [name, value] : all) {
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

    char out_path[] = "/tmp/tarvik-monitor-out-XXXXXX";
    char err_path[] = "/tmp/tarvik-monitor-err-XXXXXX";
    int const out_fd = mkstemp(out_path);
    int const err_fd = mkstemp(err_path);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_fd, STDERR_FILENO);
    pid_t pid = 0;
    child_result result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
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

}  // namespace test_support

#endif
