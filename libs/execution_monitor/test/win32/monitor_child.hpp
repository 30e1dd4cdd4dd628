// Runs a test program of this folder as a child process with a chosen
// environment and collects its exit code and both output streams.
#ifndef TARVIK_EXECUTION_MONITOR_TEST_WIN32_MONITOR_CHILD_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_WIN32_MONITOR_CHILD_HPP

#include <windows.h>

#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// exit_code keeps 0xFFFFFFFF when the process cannot be started; timed_out is set only when the
// child was terminated after the limit.
struct child_result {
    DWORD exit_code = 0xFFFFFFFF;
    bool timed_out = false;
    std::string out;
    std::string err;

    std::vector<std::string> out_lines() const { return split(out); }
    std::vector<std::string> err_lines() const { return split(err); }

    // Splits on '\n' and drops a trailing '\r', so "a\r\nb\r\n" gives {"a", "b"}; empty text gives
    // no lines, and a final newline adds no empty line.
    static std::vector<std::string> split(std::string const& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
};

// Variables to set (a value) or remove (no value) in the child's environment.
using environment_changes = std::map<std::string, std::optional<std::string>>;

// The folder of this test executable, where the test programs are built.
inline std::string program_folder() {
    char path[MAX_PATH];
    DWORD const length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    // The result keeps the trailing separator so a file name can be appended directly; with no
    // separator, npos + 1 wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

inline std::string program_path(std::string const& file_name) { return program_folder() + file_name; }

inline std::string quoted(std::string const& word) { return "\"" + word + "\""; }

namespace detail {

// Copies the current environment, applies the changes, and serialises it as name=value entries,
// each ending in '\0', with one more '\0' closing the block.
inline std::string environment_block(environment_changes const& changes) {
    std::map<std::string, std::string> variables;
    if (char* strings = GetEnvironmentStringsA()) {
        for (char const* entry = strings; *entry != '\0'; entry += std::strlen(entry) + 1) {
            std::string const text = entry;
            // The search starts at index 1, so a name that itself begins with '=' is kept whole
            // rather than split at its first character.
            std::size_t const equals = text.find('=', 1);
            if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        FreeEnvironmentStringsA(strings);
    }
    // Because changes are applied after the copy, a set replaces any inherited value, and a
    // removal of an absent name does nothing.
    for (auto const& [name, value] : changes) {
        if (value) {
            variables[name] = *value;
        } else {
            variables.erase(name);
        }
    }
    std::string block;
    for (auto const& [name, value] : variables) block += name + "=" + value + '\0';
    block += '\0';
    return block;
}

// Reads until ReadFile fails or returns zero bytes, which happens once every write end of the pipe
// is closed.
inline void drain(HANDLE pipe, std::string* text) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) text->append(buffer, got);
}

}  // namespace detail

// Starts `program` with `arguments` (each quoted) and waits for it and for
// everything that holds its output pipes (a debugger it started) to end,
// at most `limit_ms`.
inline child_result run_child(std::string const& program, std::vector<std::string> const& arguments,
                              environment_changes const& changes = {}, DWORD limit_ms = 30000) {
    child_result result;
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
    CreatePipe(&out_read, &out_write, &inheritable, 0);
    CreatePipe(&err_read, &err_write, &inheritable, 0);
    // Only the write ends may pass to the child; if the child inherited a read end, the readers
    // would never see the pipe close.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    std::string command = quoted(program);
    // Appended piece by piece: GCC 12 misreads `" " + quoted(...)` as an
    // oversized copy (-Wstringop-overflow).
    for (std::string const& argument : arguments) {
        command += ' ';
        command += quoted(argument);
    }
    std::string environment = detail::environment_block(changes);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION started{};
    BOOL const ok = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, environment.data(),
                                   nullptr, &startup, &started);
    // The parent's own write copies are closed at once; otherwise drain would wait for them and
    // never reach end of file.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (ok) {
        // The readers run during the wait so that a child writing more than a pipe buffer holds is
        // not blocked on a full pipe until the time limit.
        std::thread out_reader(detail::drain, out_read, &result.out);
        std::thread err_reader(detail::drain, err_read, &result.err);
        if (WaitForSingleObject(started.hProcess, limit_ms) != WAIT_OBJECT_0) {
            result.timed_out = true;
            TerminateProcess(started.hProcess, 1);
            // Waiting after TerminateProcess makes sure the exit code read next is the final one,
            // not STILL_ACTIVE.
            WaitForSingleObject(started.hProcess, INFINITE);
        }
        GetExitCodeProcess(started.hProcess, &result.exit_code);
        // These joins also wait for any process that inherited the write ends, such as a debugger
        // the child started, to close them.
        out_reader.join();
        err_reader.join();
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    } else {
        // On failure the exit code stays 0xFFFFFFFF and err carries the command and the Windows
        // error number.
        result.err = "cannot start " + command + ": error " + std::to_string(GetLastError());
    }
    CloseHandle(out_read);
    CloseHandle(err_read);
    return result;
}

}  // namespace test_support

#endif
