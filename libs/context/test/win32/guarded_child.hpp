// Runs the guarded-stack program (built beside this test) as a child process
// and reports how it ended, with what it wrote to standard output.
#ifndef TARVIK_CONTEXT_TEST_WIN32_GUARDED_CHILD_HPP
#define TARVIK_CONTEXT_TEST_WIN32_GUARDED_CHILD_HPP

#include <windows.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace guarded_child {

struct result {
    bool exited = false;   // ended by returning or exiting
    int exit_code = -1;    // when it exited
    bool faulted = false;  // ended by an unhandled memory-access fault (guard page, access violation)
    std::string out, err;
    std::vector<std::string> out_lines;
};

// A failed start returns with err set, exited and faulted false and exit_code still -1; a child
// that outlives the wait is killed and reported as neither exited nor faulted.
inline result run(std::string const& scenario) {
    result r;
    char path[MAX_PATH];
    DWORD const length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    // Keeps the directory of this test's own executable, separator included; with no separator,
    // npos + 1 wraps to 0 and only the program name is left.
    program.resize(program.find_last_of("\\/") + 1);
    program += GUARDED_STACK_PROGRAM_NAME;
    std::string command = "\"" + program + "\" " + scenario;

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr, out_write = nullptr;
    ::CreatePipe(&out_read, &out_write, &inheritable, 0);
    ::SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out_write;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    BOOL const ok = ::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                     &startup, &started);
    ::CloseHandle(out_write);
    if (!ok) {
        r.err = "cannot start the program: error " + std::to_string(::GetLastError());
        ::CloseHandle(out_read);
        return r;
    }
    // Output is drained while the parent waits, so a child that fills the pipe does not block and
    // miss the timeout.
    std::thread reader([out_read, &r] {
        char buffer[4096];
        DWORD got = 0;
        while (::ReadFile(out_read, buffer, sizeof buffer, &got, nullptr) && got > 0)
            r.out.append(buffer, got);
    });
    // The wait is 120000 ms, two minutes; on timeout the child is terminated with code 1.
    bool const ended = ::WaitForSingleObject(started.hProcess, 120000) == WAIT_OBJECT_0;
    if (!ended) ::TerminateProcess(started.hProcess, 1);
    DWORD code = 0;
    ::GetExitCodeProcess(started.hProcess, &code);
    reader.join();
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(out_read);

    // Fault codes are reported as faulted, not exited, though exit_code still holds the raw code.
    r.faulted = code == STATUS_GUARD_PAGE_VIOLATION || code == STATUS_ACCESS_VIOLATION ||
                code == STATUS_STACK_OVERFLOW;
    r.exited = ended && !r.faulted;
    r.exit_code = static_cast<int>(code);
    std::istringstream in(r.out);
    // A line ending "ok\r\n" is stored as "ok".
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        r.out_lines.push_back(line);
    }
    return r;
}

}  // namespace guarded_child

#endif
