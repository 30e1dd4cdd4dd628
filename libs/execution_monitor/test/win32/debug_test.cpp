// The debugger support against the registered debugger: the AeDebug value of
// the Wine prefix is set to the test debugger for each test and put back
// afterwards.
#include <tarvik/execution_monitor/debug.hpp>

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "monitor_child.hpp"

namespace {

namespace debug = tarvik::debug;
using lines = std::vector<std::string>;
using test_support::child_result;

constexpr char debugger_key[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";

// Returns nothing when the value is absent, not a string, or does not fit the 1024-byte buffer.
std::optional<std::string> read_registered() {
    char value[1024];
    DWORD size = sizeof(value);
    if (RegGetValueA(HKEY_LOCAL_MACHINE, debugger_key, "Debugger", RRF_RT_REG_SZ, nullptr, value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::string(value);
}

// Registers `command` as the system's debugger, or none. Returns whether the
// registry took it (a value that was not there counts as removed).
[[nodiscard]] bool register_debugger(std::optional<std::string> const& command) {
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, debugger_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return false;
    LSTATUS status = ERROR_SUCCESS;
    if (command) {
        // The stored size counts the terminating null.
        status = RegSetValueExA(key, "Debugger", 0, REG_SZ, reinterpret_cast<BYTE const*>(command->c_str()),
                                static_cast<DWORD>(command->size() + 1));
    } else if (status = RegDeleteValueA(key, "Debugger"); status == ERROR_FILE_NOT_FOUND) {
        status = ERROR_SUCCESS;
    }
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

std::string test_debugger(std::string const& arguments) {
    // The arguments follow the quoted path; "%ld %ld" leaves the two slots that attach_debugger
    // fills with the process id and the event.
    return test_support::quoted(test_support::program_path(TEST_DEBUGGER_NAME)) + " " + arguments;
}

// Counted before and after a failing attach to show that it closes every handle it opened.
DWORD open_handles() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

class RegisteredDebugger : public ::testing::Test {
protected:
    // Saved before each test and written back after it, even when an assertion failed, so no test
    // leaves its debugger registered.
    void SetUp() override { saved_ = read_registered(); }
    void TearDown() override { EXPECT_TRUE(register_debugger(saved_)); }

private:
    std::optional<std::string> saved_;
};

TEST(Debug, NoDebuggerIsAttachedAndInertSwitches) {
    EXPECT_FALSE(debug::under_debugger());
    EXPECT_EQ(debug::set_debugger("winedbg"), "");
    debug::detect_memory_leaks(true, "leaks.txt");
    debug::break_memory_alloc(12);
}

TEST_F(RegisteredDebugger, AttachStartsItWithTheProcessIdAndTheEventAndWaitsUntilItIsReady) {
    ASSERT_TRUE(register_debugger(test_debugger("%ld %ld")));
    child_result const c =
        test_support::run_child(test_support::program_path(FAULT_RUNNER_NAME), {"attach_debugger"});
    EXPECT_EQ(c.exit_code, 0u) << c.err;
    EXPECT_EQ(c.out_lines(), (lines{"attach_debugger: 1", "under_debugger: 1", "state restored"}));
    EXPECT_NE(c.err.find("test_debugger: attached to"), std::string::npos) << c.err;
}

TEST_F(RegisteredDebugger, AFaultWithAutoStartRunsAgainUnderTheStartedDebugger) {
    ASSERT_TRUE(register_debugger(test_debugger("%ld %ld")));
    child_result const c =
        test_support::run_child(test_support::program_path(FAULT_RUNNER_NAME), {"auto_debugger"});
    // The debugger sees the access violation (and ends the process): the
    // monitor reported nothing.
    EXPECT_EQ(c.out_lines(), lines{"catch_system_errors: 1"});
    EXPECT_NE(c.err.find("test_debugger: exception c0000005"), std::string::npos) << c.err;
}

TEST_F(RegisteredDebugger, FailsWhenTheDebuggerEndsBeforeItIsReady) {
    // "refuse" ends the debugger with 3 before it signals the event, so the attach must fail
    // instead of waiting.
    ASSERT_TRUE(register_debugger(test_debugger("refuse %ld %ld")));
    DWORD const handles = open_handles();
    EXPECT_FALSE(debug::attach_debugger(false));
    EXPECT_EQ(open_handles(), handles);
}

TEST_F(RegisteredDebugger, FailsWithoutAUsableCommand) {
    DWORD const handles = open_handles();
    ASSERT_TRUE(register_debugger(std::nullopt));
    EXPECT_FALSE(debug::attach_debugger(false));
    // Each of these should fail: empty, a missing program, formats other than two %ld (%s, three
    // slots, %lld, a precision, a lone %, a wide field) and a 250-character command.
    for (std::string const& command :
         {std::string(""), std::string("Z:\\nonexistent\\debugger.exe %ld %ld"), test_debugger("%s"),
          test_debugger("%d %d %d"), test_debugger("%lld"), test_debugger("%.3d"), test_debugger("%"),
          test_debugger("%0180d %d"), std::string(250, 'a')}) {
        ASSERT_TRUE(register_debugger(command)) << command;
        EXPECT_FALSE(debug::attach_debugger(false)) << command;
    }
    EXPECT_EQ(open_handles(), handles);
}

}  // namespace
