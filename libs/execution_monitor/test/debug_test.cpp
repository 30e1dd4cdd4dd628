/*
 * Tests the debugger helpers: detecting a debugger and breaking into one when none is attached,
 * switches that have no effect here, and attaching the debugger named by the TARVIK_DEBUGGER
 * command through a test debugger program. It also checks that the fault filter, with auto start
 * on but no command set, still asks for its handler to run and leaves catch_system_errors on. The
 * attach tests count open descriptors before and after each attempt, to check that none stay open.
 */
#include <tarvik/execution_monitor/debug.hpp>
#include <tarvik/execution_monitor/detail/system_signal_exception.hpp>
#include <tarvik/execution_monitor/execution_monitor.hpp>

#include <gtest/gtest.h>

#include "emulation.hpp"

#include <dirent.h>
#include <stdlib.h>

#include <string>

namespace {

namespace debug = tarvik::debug;

// The count includes the dot entries and the descriptor the listing itself holds open, so only the
// difference between two calls means anything; if the directory cannot be opened the count is 0.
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
    // Each attach test sets the variable, so clearing it here keeps a stale command from reaching
    // the next test.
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
    // The first %d is expanded with the process id and the second with a descriptor, so the test
    // debugger learns which process to attach to.
    setenv("TARVIK_DEBUGGER", (std::string(TEST_DEBUGGER_PATH) + " %d %d").c_str(), 1);
    std::size_t const descriptors = open_descriptors();
    EXPECT_TRUE(debug::attach_debugger(false));
    EXPECT_FALSE(debug::under_debugger());  // the test debugger detached again
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(AttachDebugger, FailsWhenTheDebuggerEndsBeforeItIsReady) {
    setenv("TARVIK_DEBUGGER", (std::string(TEST_DEBUGGER_PATH) + " refuse %d %d").c_str(), 1);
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
    setenv("TARVIK_DEBUGGER", (std::string(TEST_DEBUGGER_PATH) + " %0180d %d").c_str(), 1);
    EXPECT_FALSE(debug::attach_debugger(false));  // expands to 200 characters or more
}

TEST(FaultFilter, AutoStartWithoutAConfiguredDebuggerStillRecordsTheFault) {
    ::unsetenv("TARVIK_DEBUGGER");
    tarvik::execution_monitor monitor;
    monitor.auto_start_debugger = true;
    tarvik::detail::system_signal_exception record(&monitor);
    EXPECT_EQ(record.filter(tarvik::detail::fault_codes::access_violation, tarvik::detail::fault_information{}),
              tarvik::detail::execute_handler);
    EXPECT_TRUE(monitor.catch_system_errors);
}

}  // namespace
