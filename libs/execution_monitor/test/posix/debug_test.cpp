#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>

#include <gtest/gtest.h>

#include "emulation.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

extern char** environ;

namespace {

namespace debug = tarvik::debug;

std::size_t open_descriptors() {
    std::size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

class AttachDebugger : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("TARVIK_DEBUGGER"); }
};

TEST(Debug, NoDebuggerIsAttachedAndABreakIsHarmless) {
    EXPECT_FALSE(debug::under_debugger());
    debug::debugger_break();
}

TEST(Debug, InertSwitches) {
    EXPECT_EQ(debug::set_debugger("gdb"), "");
    EXPECT_EQ(debug::set_debugger("", [](debug::dbg_startup_info const&) {}), "");
    debug::detect_memory_leaks(true, "leaks.txt");
    debug::break_memory_alloc(12);
}

TEST_F(AttachDebugger, StartsTheConfiguredDebuggerAndReturnsOnceItIsReady) {
    TARVIK_SKIP_UNDER_EMULATOR();
    setenv("TARVIK_DEBUGGER", TEST_DEBUGGER_PATH " %d %d", 1);
    debug::under_debugger();  // the check keeps its one status descriptor from its first use on
    std::size_t const descriptors = open_descriptors();
    EXPECT_TRUE(debug::attach_debugger(false));
    EXPECT_FALSE(debug::under_debugger());  // the test debugger detached again
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(AttachDebugger, FailsWhenTheDebuggerEndsBeforeItIsReady) {
    setenv("TARVIK_DEBUGGER", TEST_DEBUGGER_PATH " refuse %d %d", 1);
    debug::under_debugger();  // the check keeps its one status descriptor from its first use on
    std::size_t const descriptors = open_descriptors();
    EXPECT_FALSE(debug::attach_debugger(false));
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(AttachDebugger, FailsWithoutAUsableCommand) {
    EXPECT_FALSE(debug::attach_debugger(false));  // unset
    for (char const* command : {"", "   ", "/nonexistent/debugger %d %d", "debugger %s", "debugger %d %d %d",
                                "debugger %ld", "debugger %.3d", "debugger %"}) {
        setenv("TARVIK_DEBUGGER", command, 1);
        EXPECT_FALSE(debug::attach_debugger(false)) << command;
    }
    setenv("TARVIK_DEBUGGER", TEST_DEBUGGER_PATH " %0180d %d", 1);
    EXPECT_FALSE(debug::attach_debugger(false));  // expands to 200 characters or more
}

// The descriptor of this process that is open on a status file, or -1.
int status_descriptor() {
    int found = -1;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (dirent const* entry = readdir(dir)) {
            char target[256] = {};
            std::string const link = std::string("/proc/self/fd/") + entry->d_name;
            ssize_t const length = readlink(link.c_str(), target, sizeof(target) - 1);
            std::string const name(target, length > 0 ? static_cast<std::size_t>(length) : 0);
            if (name.size() > 7 && name.compare(name.size() - 7, 7, "/status") == 0)
                found = std::atoi(entry->d_name);
        }
        closedir(dir);
    }
    return found;
}

// A child of this process, traced by it and stopped; its status file names
// this process as its tracer.
pid_t traced_child() {
    pid_t const child = fork();
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}

TEST(Debug, AForkedChildAnswersForItselfNotForItsParent) {
    TARVIK_SKIP_UNDER_EMULATOR();
    ASSERT_FALSE(debug::under_debugger());  // the parent has asked before the fork
    pid_t const child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Let a debugger attach to the child only; the child must see it.
        std::string const pid = std::to_string(getpid());
        char* const argv[] = {const_cast<char*>(TEST_DEBUGGER_PATH), const_cast<char*>("stay"),
                              const_cast<char*>(pid.c_str()), nullptr};
        pid_t debugger = 0;
        if (posix_spawn(&debugger, TEST_DEBUGGER_PATH, nullptr, nullptr, argv, environ) != 0) _exit(3);
        prctl(PR_SET_PTRACER, static_cast<unsigned long>(debugger), 0, 0, 0);
        bool seen = false;
        for (int i = 0; i < 500 && !seen; ++i) {
            seen = debug::under_debugger();
            if (!seen) usleep(10000);
        }
        kill(debugger, SIGKILL);
        _exit(seen ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child did not see its debugger";
    EXPECT_FALSE(debug::under_debugger());
}

TEST(Debug, AKeptDescriptorThatNowNamesAnotherFileIsLeftAloneAndNotBelieved) {
    TARVIK_SKIP_UNDER_EMULATOR();
    ASSERT_FALSE(debug::under_debugger());
    int const kept = status_descriptor();
    ASSERT_GE(kept, 0);
    // Someone closes that number and opens the status of a traced child,
    // whose tracer is this very process, under it.
    pid_t const child = traced_child();
    ASSERT_GT(child, 0);
    int const other = open(("/proc/" + std::to_string(child) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(dup2(other, kept), kept);
    close(other);

    EXPECT_FALSE(debug::under_debugger());
    EXPECT_NE(fcntl(kept, F_GETFD), -1) << "a descriptor that is not the check's was closed";

    close(kept);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_FALSE(debug::under_debugger());  // and a closed one is replaced
}

TEST(FaultFilter, AutoStartWithoutAConfiguredDebuggerStillRecordsTheFault) {
    ::unsetenv("TARVIK_DEBUGGER");
    tarvik::execution_monitor monitor;
    monitor.auto_start_debugger = true;
    tarvik::detail::system_signal_exception record(&monitor);
    EXPECT_EQ(
        record.filter(tarvik::detail::fault_codes::access_violation, tarvik::detail::fault_information{}),
        tarvik::detail::execute_handler);
    EXPECT_TRUE(monitor.catch_system_errors);
}

}  // namespace
