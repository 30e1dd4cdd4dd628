// The debugger of the Windows tests.
//
//   test_debugger <pid> <event>      attaches to the process, signals the
//                                    event, then reports the first exception
//                                    it sees (other than breakpoints) and ends
//                                    the process with exit code 77.
//   test_debugger refuse ...         ends at once without attaching.
//   test_debugger launch <program> <args...>
//                                    starts the program under itself
//                                    (DEBUG_ONLY_THIS_PROCESS), swallows its
//                                    breakpoints, passes everything else on,
//                                    and ends with the program's exit code.
// It writes what it sees to its standard error, which it shares with the
// process it debugs.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each WaitForDebugEvent waits at most this long, twenty seconds; if nothing arrives, the debugger
// prints "no event" and ends with 1 (launch also terminates its program), so a stuck debuggee
// fails the test instead of hanging it.
constexpr DWORD wait_limit_ms = 20000;  // nothing may hang
constexpr unsigned char breakpoint_instruction = 0xCC;
// The code the watched process is terminated with once a non-breakpoint exception is seen, so the
// test can tell that ending from the process's own exit.
constexpr UINT debuggee_exit_code = 77;

// Resumes after a breakpoint instruction rather than running it again.
void step_over_breakpoint(DEBUG_EVENT const& event, HANDLE process) {
    // The exception address is where the one-byte breakpoint instruction starts; the byte there is
    // read back before the instruction pointer is moved.
    auto const address = reinterpret_cast<std::uintptr_t>(event.u.Exception.ExceptionRecord.ExceptionAddress);
    unsigned char byte = 0;
    SIZE_T got = 0;
    // If the byte cannot be read or is not the instruction (a breakpoint exception raised without
    // one), the thread is resumed where the system left it.
    if (!ReadProcessMemory(process, reinterpret_cast<void const*>(address), &byte, 1, &got) ||
        byte != breakpoint_instruction)
        return;
    HANDLE thread = OpenThread(THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, event.dwThreadId);
    if (thread == nullptr) return;
    CONTEXT context{};
    context.ContextFlags = CONTEXT_CONTROL;
    if (GetThreadContext(thread, &context)) {
#if defined(_WIN64)
        // One byte past the instruction, so the thread goes on after it instead of trapping again;
        // on 32-bit the address is narrowed to a DWORD.
        context.Rip = address + 1;
#else
        context.Eip = static_cast<DWORD>(address + 1);
#endif
        SetThreadContext(thread, &context);
    }
    CloseHandle(thread);
}

bool is_breakpoint(DEBUG_EVENT const& event) {
    return event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT &&
           event.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT;
}

// The system opens a file handle for the image of the created process and of each loaded DLL and
// hands it to the debugger; closing it on every event keeps them from accumulating over a run.
void close_event_handles(DEBUG_EVENT const& event) {
    if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT && event.u.CreateProcessInfo.hFile)
        CloseHandle(event.u.CreateProcessInfo.hFile);
    if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT && event.u.LoadDll.hFile)
        CloseHandle(event.u.LoadDll.hFile);
}

// Returns 0 once the process has exited, 1 if attaching fails or no event arrives in time; `ready`
// is used only to tell the starter that the attach is done.
int attach_and_watch(DWORD pid, HANDLE ready) {
    if (!DebugActiveProcess(pid)) {
        std::fprintf(stderr, "test_debugger: cannot attach to %lu: %lu\n", pid, GetLastError());
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
    std::fprintf(stderr, "test_debugger: attached to %lu\n", pid);
    bool signalled = false;
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, wait_limit_ms)) {
            std::fprintf(stderr, "test_debugger: no event\n");
            return 1;
        }
        close_event_handles(event);
        DWORD status = DBG_CONTINUE;
        // Every breakpoint is stepped over, but only the first one sets `ready`, so the waiting
        // process is released exactly once.
        if (is_breakpoint(event)) {
            // The attach break: now the process may go on.
            step_over_breakpoint(event, process);
            if (!signalled) {
                SetEvent(ready);
                signalled = true;
            }
        } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            // The code is printed and flushed before the termination: standard error is shared
            // with the debuggee and the test searches it for this line.
            std::fprintf(stderr, "test_debugger: exception %08lx\n",
                         static_cast<unsigned long>(event.u.Exception.ExceptionRecord.ExceptionCode));
            std::fflush(stderr);
            TerminateProcess(process, debuggee_exit_code);
            // The loop goes on after the termination and ends only at the exit event that follows
            // it.
            status = DBG_EXCEPTION_NOT_HANDLED;
        } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return 0;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}

// The command line is argv[2] onward, each wrapped in double quotes and joined by spaces: "launch
// a.exe x" gives "a.exe" "x" quoted. Handles are inherited, so the program shares this process's
// standard error.
int launch(int argc, char** argv) {
    std::string command;
    for (int i = 2; i < argc; ++i) {
        if (!command.empty()) command += ' ';
        command += '"';
        command += argv[i];
        command += '"';
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        nullptr, &startup, &started)) {
        std::fprintf(stderr, "test_debugger: cannot start %s: %lu\n", command.c_str(), GetLastError());
        return 1;
    }
    for (;;) {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, wait_limit_ms)) {
            std::fprintf(stderr, "test_debugger: no event\n");
            TerminateProcess(started.hProcess, 1);
            return 1;
        }
        close_event_handles(event);
        DWORD status = DBG_CONTINUE;
        if (is_breakpoint(event)) {
            step_over_breakpoint(event, started.hProcess);
        } else if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
            // Exceptions other than breakpoints go back to the program unhandled, so its own
            // handlers, such as the monitor's, still see them.
            status = DBG_EXCEPTION_NOT_HANDLED;
        } else if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT) {
            // The program's exit code becomes this debugger's own.
            DWORD const code = event.u.ExitProcess.dwExitCode;
            ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
            return static_cast<int>(code);
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exit codes: 3 for "refuse", 2 for too few arguments.
    if (argc >= 2 && std::strcmp(argv[1], "refuse") == 0) return 3;
    if (argc >= 3 && std::strcmp(argv[1], "launch") == 0) return launch(argc, argv);
    if (argc < 3) return 2;
    DWORD const pid = static_cast<DWORD>(std::strtoul(argv[1], nullptr, 10));
    // The event arrives as the decimal value of a handle and is used as given.
    HANDLE const ready =
        reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(std::strtol(argv[2], nullptr, 10)));
    return attach_and_watch(pid, ready);
}
