// Debugger presence and start-up on Windows: IsDebuggerPresent, DebugBreak,
// the just-in-time debugging of the unhandled-exception filter, and the
// debugger registered under the AeDebug key, started with CreateProcessA and
// waited for on an inherited event.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <mutex>

#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr char debugger_key[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug";
constexpr char debugger_value[] = "Debugger";
constexpr unsigned char breakpoint_instruction = 0xCC;  // int3

// The system functions of the debugger support, looked up once when the
// library is loaded; an entry that cannot be found stays null and counts as
// a failure wherever it is needed.
struct debugger_functions {
    BOOL(WINAPI* is_debugger_present)();
    LONG(WINAPI* open_key)(HKEY, LPCSTR, PHKEY);
    LONG(WINAPI* query_value)(HKEY, LPCSTR, LPDWORD, LPDWORD, LPBYTE, LPDWORD);
    LONG(WINAPI* close_key)(HKEY);
};

template <typename Function>
Function resolve(char const* module_name, char const* symbol) noexcept {
    HMODULE module = ::GetModuleHandleA(module_name);
    if (module == nullptr) module = ::LoadLibraryA(module_name);
    if (module == nullptr) return nullptr;
    // Through the generic function pointer type: the symbol's own type is
    // the one asked for.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(module, symbol)));
}

debugger_functions const functions = {
    resolve<decltype(debugger_functions::is_debugger_present)>("kernel32", "IsDebuggerPresent"),
    resolve<decltype(debugger_functions::open_key)>("advapi32", "RegOpenKeyA"),
    resolve<decltype(debugger_functions::query_value)>("advapi32", "RegQueryValueExA"),
    resolve<decltype(debugger_functions::close_key)>("advapi32", "RegCloseKey"),
};

HANDLE to_handle(int number) noexcept { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(number)); }
// Handles are small values, the same in a child that inherits them.
int to_number(HANDLE handle) noexcept { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)); }

// The breakpoint offered to the system: which thread offers it, and what the
// unhandled-exception filter answered.
std::mutex offer_lock;
DWORD offering_thread = 0;
LONG offer_answer = EXCEPTION_CONTINUE_SEARCH;

LONG CALLBACK on_offered_breakpoint(EXCEPTION_POINTERS* info) {
    EXCEPTION_RECORD const* const record = info->ExceptionRecord;
    if (::GetCurrentThreadId() != offering_thread || record->ExceptionCode != EXCEPTION_BREAKPOINT)
        return EXCEPTION_CONTINUE_SEARCH;
    offer_answer = ::UnhandledExceptionFilter(info);
    // Whatever the answer, the offering code goes on after the breakpoint
    // instruction: the caller decides what comes next.
    auto const address = reinterpret_cast<std::uintptr_t>(record->ExceptionAddress);
    if (*reinterpret_cast<unsigned char const*>(address) == breakpoint_instruction) {
#if defined(_WIN64)
        info->ContextRecord->Rip = address + 1;
#else
        info->ContextRecord->Eip = static_cast<DWORD>(address + 1);
#endif
    }
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

int tracer_pid(long* pid) noexcept {
    *pid = functions.is_debugger_present != nullptr && functions.is_debugger_present() != 0 ? 1 : 0;
    return 0;
}

void raise_breakpoint() noexcept { ::DebugBreak(); }

bool offer_breakpoint_to_system() noexcept {
    std::lock_guard<std::mutex> lock(offer_lock);
    PVOID const handler = ::AddVectoredExceptionHandler(1, &on_offered_breakpoint);
    if (handler == nullptr) return false;
    offering_thread = ::GetCurrentThreadId();
    offer_answer = EXCEPTION_CONTINUE_SEARCH;
    ::DebugBreak();
    offering_thread = 0;
    ::RemoveVectoredExceptionHandler(handler);
    // "Execute handler": no debugger came, the break is declined. Otherwise
    // a debugger may now be attached and gets the caller's breakpoint.
    return offer_answer != EXCEPTION_EXECUTE_HANDLER;
}

bool read_debugger_template(char (&out)[debugger_command_size]) noexcept {
    HKEY key = nullptr;
    if (functions.open_key == nullptr ||
        functions.open_key(HKEY_LOCAL_MACHINE, debugger_key, &key) != ERROR_SUCCESS)
        return false;
    char value[debugger_command_size];
    DWORD size = sizeof(value);
    DWORD type = REG_SZ;
    bool const read = functions.query_value != nullptr &&
                      functions.query_value(key, debugger_value, nullptr, &type,
                                            reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
    bool const closed = functions.close_key != nullptr && functions.close_key(key) == ERROR_SUCCESS;
    if (!read || !closed || type != REG_SZ) return false;
    // A stored string need not carry its terminator.
    std::size_t length = size;
    if (length > 0 && value[length - 1] == '\0') --length;
    if (length >= sizeof(out)) return false;
    std::memcpy(out, value, length);
    out[length] = '\0';
    return true;
}

int make_ready_pipe(int* read_fd, int* write_fd) noexcept {
    // Inheritable, so that the debugger receives it; manual reset, not signalled.
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof(attributes);
    attributes.bInheritHandle = TRUE;
    HANDLE const event = ::CreateEventA(&attributes, TRUE, FALSE, nullptr);
    if (event == nullptr) return static_cast<int>(::GetLastError());
    *read_fd = *write_fd = to_number(event);
    return 0;
}

void close_ready_pipe(int read_fd, int) noexcept { ::CloseHandle(to_handle(read_fd)); }

debugger_outcome start_debugger(char* command_line, int ready_read, int) noexcept {
    HANDLE const ready = to_handle(ready_read);
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, command_line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                          &started)) {
        ::CloseHandle(ready);
        return debugger_outcome::failed;
    }
    // A debugger that ends without signalling must not leave this thread
    // waiting for ever.
    HANDLE const waits[] = {ready, started.hProcess};
    DWORD const woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    debugger_outcome outcome = debugger_outcome::failed;
    if (woken == WAIT_OBJECT_0) {
        outcome = debugger_outcome::ready;
    } else if (woken == WAIT_OBJECT_0 + 1) {
        outcome = ::WaitForSingleObject(ready, 0) == WAIT_OBJECT_0 ? debugger_outcome::ready
                                                                   : debugger_outcome::exited;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(ready);
    return outcome;
}

long process_id() noexcept { return static_cast<long>(::GetCurrentProcessId()); }

}  // namespace tarvik::monitor_platform
