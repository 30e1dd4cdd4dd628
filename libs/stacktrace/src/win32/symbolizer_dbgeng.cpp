// Symbols through the system's debug engine: a session initialises COM,
// attaches the engine to this process without stopping it and keeps the
// engine's symbol interface. Where the engine does not implement a lookup
// (it answers E_NOTIMPL), the session falls back to the debug-help library
// for that lookup and builds the same texts from its answers: the module's
// file name, the function name and the source file and line.
#include <windows.h>
// The interface identifiers of the debug engine are defined in this one
// translation unit.
#include <initguid.h>
#include <dbgeng.h>
#include <dbghelp.h>

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "../platform.hpp"

namespace tarvik::stacktrace::platform {

struct symbol_session {
    bool com_initialised;
    IDebugSymbols* symbols;
    // The debug-help fallback, set up on its first use: a process handle of
    // the session's own, since the debug-help library keeps one symbol
    // state per handle value.
    bool help_tried = false;
    HANDLE help_process = nullptr;
};

namespace {

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
std::atomic<bool> session_failure{false};
#endif

constexpr ULONG first_buffer_chars = 256;
constexpr ULONG attach_flags = DEBUG_ATTACH_NONINVASIVE | DEBUG_ATTACH_NONINVASIVE_NO_SUSPEND;
constexpr ULONG longest_symbol_name = 4096;

// The debug-help library is not safe to call from several threads at once:
// every call into it holds this lock.
SRWLOCK help_lock = SRWLOCK_INIT;

class help_guard {
public:
    help_guard() noexcept { ::AcquireSRWLockExclusive(&help_lock); }
    ~help_guard() { ::ReleaseSRWLockExclusive(&help_lock); }
    help_guard(const help_guard&) = delete;
    help_guard& operator=(const help_guard&) = delete;
};

template <class Interface>
void release(Interface*& p) noexcept {
    if (p != nullptr) p->Release();
    p = nullptr;
}

// The engine takes 64-bit offsets; a 32-bit address is sign-extended, as the
// engine expects of addresses in a 32-bit process.
ULONG64 engine_offset(const void* address) noexcept {
    return static_cast<ULONG64>(static_cast<LONG64>(reinterpret_cast<LONG_PTR>(address)));
}

DWORD64 help_address(const void* address) noexcept {
    return static_cast<DWORD64>(reinterpret_cast<ULONG_PTR>(address));
}

void remove_trailing_nuls(std::string& text) {
    while (!text.empty() && text.back() == '\0') text.pop_back();
}

// The part of `path` after its last '\' or '/'.
const char* file_name_of(const char* path) noexcept {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '\\' || *p == '/') name = p + 1;
    return name;
}

struct free_deleter {
    void operator()(char* p) const noexcept { std::free(p); }
};

// Function names as the compiler's symbol tables give them may be mangled;
// they are shown demangled. Other names stay as they are.
void assign_function_name(std::string& out, const char* symbol) {
    const char* mangled = symbol;
    if (std::strncmp(mangled, "__Z", 3) == 0) ++mangled;  // 32-bit symbols carry one more '_'
    if (std::strncmp(mangled, "_Z", 2) != 0) {
        out.assign(symbol);
        return;
    }
    int status = 0;
    std::unique_ptr<char, free_deleter> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status));
    if (status == -1) throw std::bad_alloc();
    out.assign(status == 0 && demangled ? demangled.get() : symbol);
}

// Sets up the session's debug-help fallback on first use; false when the
// library cannot serve this process. Modules are loaded into it one by one
// as addresses inside them are looked up, which is much cheaper than reading
// every loaded module up front.
bool help_ready(symbol_session& session) noexcept {
    if (session.help_tried) return session.help_process != nullptr;
    session.help_tried = true;
    HANDLE process = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &process, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        return false;
    const help_guard guard;
    ::SymSetOptions(::SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS |
                    SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    if (!::SymInitialize(process, nullptr, FALSE)) {
        ::CloseHandle(process);
        return false;
    }
    session.help_process = process;
    return true;
}

// The path of the loaded module that contains `address`, made known to the
// session's debug-help state; false when no module contains it.
bool help_module(symbol_session& session, const void* address, std::string& path) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &module))
        return false;
    char buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(module, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    path.assign(buffer, length);
    if (!help_ready(session)) return true;
    const help_guard guard;
    // Loading a module a second time answers 0 and changes nothing.
    ::SymLoadModuleEx(session.help_process, nullptr, buffer, nullptr,
                      static_cast<DWORD64>(reinterpret_cast<ULONG_PTR>(module)), 0, nullptr, 0);
    return true;
}

// Module file name and function name from the loader and the debug-help
// library.
void help_lookup_symbol(symbol_session& session, const void* address, std::string* name,
                        std::string* module) {
    std::string path;
    if (!help_module(session, address, path)) return;  // no module, no symbol
    if (module != nullptr) module->assign(file_name_of(path.c_str()));
    if (session.help_process == nullptr) return;
    const help_guard guard;
    // Under the lock, so one buffer serves every session.
    alignas(SYMBOL_INFO) static char storage[sizeof(SYMBOL_INFO) + longest_symbol_name];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(symbol, 0, sizeof(SYMBOL_INFO));
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = longest_symbol_name;
    DWORD64 displacement = 0;
    if (!::SymFromAddr(session.help_process, help_address(address), &displacement, symbol)) return;
    // A symbol of known size that ends before the address does not contain it.
    if (symbol->Size != 0 && displacement >= symbol->Size) return;
    if (symbol->Name[0] != '\0') assign_function_name(*name, symbol->Name);
}

bool help_lookup_source(symbol_session& session, const void* address, std::string* file, std::size_t* line) {
    std::string path;
    if (!help_module(session, address, path) || session.help_process == nullptr) return false;
    const help_guard guard;
    IMAGEHLP_LINE64 entry{};
    entry.SizeOfStruct = sizeof entry;
    DWORD displacement = 0;
    if (!::SymGetLineFromAddr64(session.help_process, help_address(address), &displacement, &entry) ||
        entry.LineNumber == 0 || entry.FileName == nullptr)
        return false;
    if (file != nullptr) file->assign(entry.FileName);
    *line = entry.LineNumber;
    return true;
}

// The engine's "module!function" text (or the module alone); false when the
// engine knows nothing. `not_implemented` tells whether it declined the call.
bool engine_name_text(symbol_session& session, const void* address, std::string& full,
                      bool& not_implemented) {
    char buffer[first_buffer_chars] = {};
    ULONG size = 0;
    HRESULT status =
        session.symbols->GetNameByOffset(engine_offset(address), buffer, first_buffer_chars, &size, nullptr);
    not_implemented = status == E_NOTIMPL;
    if (status == S_OK) {
        full.assign(buffer);
        return true;
    }
    if (size == 0) return false;
    // The buffer was too small: once more, with the size the engine asked for.
    std::string text(size, '\0');
    status = session.symbols->GetNameByOffset(engine_offset(address), text.data(), size, nullptr, nullptr);
    if (status != S_OK) return false;
    remove_trailing_nuls(text);
    full = std::move(text);
    return true;
}

}  // namespace

symbol_session* open_symbol_session() noexcept {
#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
    if (session_failure.load()) return nullptr;
#endif
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    const bool com_initialised = com == S_OK || com == S_FALSE;

    IDebugClient* client = nullptr;
    IDebugControl* control = nullptr;
    IDebugSymbols* symbols = nullptr;
    if (::DebugCreate(IID_IDebugClient, reinterpret_cast<void**>(&client)) == S_OK &&
        client->QueryInterface(IID_IDebugControl, reinterpret_cast<void**>(&control)) == S_OK &&
        client->AttachProcess(0, ::GetCurrentProcessId(), attach_flags) == S_OK &&
        control->WaitForEvent(DEBUG_WAIT_DEFAULT, INFINITE) == S_OK) {
        // Its status is not needed: a failure leaves the pointer null.
        client->QueryInterface(IID_IDebugSymbols, reinterpret_cast<void**>(&symbols));
    }
    release(control);
    release(client);

    symbol_session* session = nullptr;
    if (symbols != nullptr) session = new (std::nothrow) symbol_session{com_initialised, symbols};
    if (session == nullptr) {
        release(symbols);
        if (com_initialised) ::CoUninitialize();
    }
    return session;
}

void close_symbol_session(symbol_session* session) noexcept {
    if (session == nullptr) return;
    if (session->help_process != nullptr) {
        {
            const help_guard guard;
            ::SymCleanup(session->help_process);
        }
        ::CloseHandle(session->help_process);
    }
    release(session->symbols);
    if (session->com_initialised) ::CoUninitialize();
    delete session;
}

void lookup_symbol(symbol_session& session, const void* address, std::string* name, std::string* module) {
    name->clear();
    if (module != nullptr) module->clear();
    std::string full;
    bool not_implemented = false;
    if (!engine_name_text(session, address, full, not_implemented)) {
        if (not_implemented) help_lookup_symbol(session, address, name, module);
        return;
    }
    // "module!function", or the module alone.
    const std::string::size_type bang = full.find('!');
    if (module != nullptr) module->assign(full, 0, bang);
    if (bang != std::string::npos) name->assign(full, bang + 1);
}

bool lookup_source(symbol_session& session, const void* address, std::string* file, std::size_t* line) {
    ULONG found_line = 0;
    HRESULT status;
    if (file == nullptr) {
        status = session.symbols->GetLineByOffset(engine_offset(address), &found_line, nullptr, 0, nullptr,
                                                  nullptr);
    } else {
        char buffer[first_buffer_chars] = {};
        ULONG size = 0;
        status = session.symbols->GetLineByOffset(engine_offset(address), &found_line, buffer,
                                                  first_buffer_chars, &size, nullptr);
        if (status == S_OK) {
            if (found_line == 0) return false;
            file->assign(buffer);
            *line = found_line;
            return true;
        }
        if (status != E_NOTIMPL && size != 0) {
            // The buffer was too small: once more, with the size the engine asked for.
            std::string text(size, '\0');
            status = session.symbols->GetLineByOffset(engine_offset(address), &found_line, text.data(), size,
                                                      nullptr, nullptr);
            if (status != S_OK || found_line == 0) return false;
            remove_trailing_nuls(text);
            *file = std::move(text);
            *line = found_line;
            return true;
        }
    }
    if (status == E_NOTIMPL) return help_lookup_source(session, address, file, line);
    if (status != S_OK || found_line == 0) return false;
    *line = found_line;
    return true;
}

// The debug-help library reports no inline scopes: each address is one
// frame, named by lookup_symbol and placed by lookup_source.
bool lookup_inline_scopes(symbol_session&, const void*, std::vector<source_scope>&) { return false; }

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
void set_symbol_session_failure(bool fail) noexcept { session_failure.store(fail); }
#endif

}  // namespace tarvik::stacktrace::platform
