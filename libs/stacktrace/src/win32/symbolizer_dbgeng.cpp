// Symbols through the system's debug engine: a session initialises COM,
// attaches the engine to this process without stopping it and keeps the
// engine's symbol interface. Where the engine does not implement a lookup
// (it answers E_NOTIMPL), the session falls back to the debug-help library
// for that lookup and builds the same texts from its answers: the module's
// file name, the function name and the source file and line.
//
// The debug-help fallback keeps one symbol state for the whole process:
// reading a module's debug information is by far the dearest step (it costs
// more than the rest of a lookup many times over), so each module is read
// once and kept. Before every lookup the module the loader has at the address
// is compared with the one the state holds there, so a module unloaded and
// replaced is read anew and answers never come from a module that is gone.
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
#include <vector>

#include "../platform.hpp"

namespace tarvik::stacktrace::platform {

struct symbol_session {
    bool com_initialised;
    IDebugSymbols* symbols;
};

namespace {

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
std::atomic<bool> session_failure{false};
#endif

constexpr ULONG first_buffer_chars = 256;
constexpr ULONG attach_flags = DEBUG_ATTACH_NONINVASIVE | DEBUG_ATTACH_NONINVASIVE_NO_SUSPEND;
constexpr ULONG longest_symbol_name = 4096;

// The debug-help library is not safe to call from several threads at once:
// every call into it, and every use of help_state below, holds this lock.
SRWLOCK help_lock = SRWLOCK_INIT;

class help_guard {
public:
    help_guard() noexcept { ::AcquireSRWLockExclusive(&help_lock); }
    ~help_guard() { ::ReleaseSRWLockExclusive(&help_lock); }
    help_guard(const help_guard&) = delete;
    help_guard& operator=(const help_guard&) = delete;
};

// A loaded module as the loader describes it: enough to tell it from another
// module later loaded at the same place.
struct module_identity {
    DWORD64 base = 0;
    DWORD size = 0;
    DWORD time_stamp = 0;
    DWORD check_sum = 0;
    std::string path;

    bool operator==(const module_identity& other) const {
        return base == other.base && size == other.size && time_stamp == other.time_stamp &&
               check_sum == other.check_sum && path == other.path;
    }
    bool overlaps(const module_identity& other) const noexcept {
        return base < other.base + other.size && other.base < base + size;
    }
};

// The process's debug-help symbol state, set up on first use. It has a
// process handle of its own, since the debug-help library keeps one symbol
// state per handle value: a program's own use of the library on its process
// handle is not disturbed. Used only under help_lock.
class help_state {
public:
    help_state() = default;
    help_state(const help_state&) = delete;
    help_state& operator=(const help_state&) = delete;

    // When the library is unloaded or the program ends. A thread that ended
    // while holding the lock (the process is ending) leaves it to the system.
    ~help_state() {
        if (process_ == nullptr || !::TryAcquireSRWLockExclusive(&help_lock)) return;
        ::SymCleanup(process_);
        ::CloseHandle(process_);
        process_ = nullptr;
        ::ReleaseSRWLockExclusive(&help_lock);
    }

    // The state's process handle, null when the library cannot serve this
    // process (tried once).
    HANDLE process() noexcept {
        if (tried_) return process_;
        tried_ = true;
        HANDLE process = nullptr;
        if (!::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &process,
                               0, FALSE, DUPLICATE_SAME_ACCESS))
            return nullptr;
        ::SymSetOptions(::SymGetOptions() | SYMOPT_LOAD_LINES | SYMOPT_DEFERRED_LOADS |
                        SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
        if (!::SymInitialize(process, nullptr, FALSE)) {
            ::CloseHandle(process);
            return nullptr;
        }
        process_ = process;
        return process_;
    }

    // Makes the state hold `module`: nothing to do when it already does;
    // otherwise the modules it held in that place are dropped and `module`
    // is loaded.
    void hold(const module_identity& module) {
        for (const module_identity& held : modules_)
            if (held == module) return;
        modules_.reserve(modules_.size() + 1);  // may throw: before the state changes
        for (auto it = modules_.begin(); it != modules_.end();) {
            if (it->overlaps(module)) {
                ::SymUnloadModule64(process_, it->base);
                it = modules_.erase(it);
            } else {
                ++it;
            }
        }
        ::SymLoadModuleEx(process_, nullptr, module.path.c_str(), nullptr, module.base, module.size, nullptr,
                          0);
        // Kept also when the load failed: the module is then not tried
        // again, and lookups in it find nothing, as they would at once.
        modules_.push_back(module);
    }

private:
    bool tried_ = false;
    HANDLE process_ = nullptr;
    std::vector<module_identity> modules_;
};

help_state& the_help_state() {
    static help_state state;
    return state;
}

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

// The loaded module that contains `address`; false when none does.
bool loaded_module_at(const void* address, module_identity& module) {
    HMODULE handle = nullptr;
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(address), &handle))
        return false;
    char buffer[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(handle, buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    // A module handle is the address of its mapped image, headers first.
    const auto* base = reinterpret_cast<const unsigned char*>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    module.base = help_address(base);
    module.size = nt->OptionalHeader.SizeOfImage;
    module.time_stamp = nt->FileHeader.TimeDateStamp;
    module.check_sum = nt->OptionalHeader.CheckSum;
    module.path.assign(buffer, length);
    return true;
}

// The loaded module that contains `address`, made current in the debug-help
// state; false when no module contains it. `process` is set to the state's
// handle, null when the debug-help library cannot serve this process. The
// caller holds help_lock.
bool help_module(const void* address, std::string& path, HANDLE& process) {
    module_identity module;
    if (!loaded_module_at(address, module)) return false;
    help_state& state = the_help_state();
    process = state.process();
    if (process != nullptr) state.hold(module);
    path = std::move(module.path);
    return true;
}

// Module file name and function name from the loader and the debug-help
// library.
void help_lookup_symbol(const void* address, std::string* name, std::string* module) {
    const help_guard guard;
    std::string path;
    HANDLE process = nullptr;
    if (!help_module(address, path, process)) return;  // no module, no symbol
    if (module != nullptr) module->assign(file_name_of(path.c_str()));
    if (process == nullptr) return;
    // Under the lock, so one buffer serves every session.
    alignas(SYMBOL_INFO) static char storage[sizeof(SYMBOL_INFO) + longest_symbol_name];
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
    std::memset(symbol, 0, sizeof(SYMBOL_INFO));
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = longest_symbol_name;
    DWORD64 displacement = 0;
    if (!::SymFromAddr(process, help_address(address), &displacement, symbol)) return;
    // A symbol of known size that ends before the address does not contain it.
    if (symbol->Size != 0 && displacement >= symbol->Size) return;
    if (symbol->Name[0] != '\0') assign_function_name(*name, symbol->Name);
}

bool help_lookup_source(const void* address, std::string* file, std::size_t* line) {
    const help_guard guard;
    std::string path;
    HANDLE process = nullptr;
    if (!help_module(address, path, process) || process == nullptr) return false;
    IMAGEHLP_LINE64 entry{};
    entry.SizeOfStruct = sizeof entry;
    DWORD displacement = 0;
    if (!::SymGetLineFromAddr64(process, help_address(address), &displacement, &entry) ||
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
        if (not_implemented) help_lookup_symbol(address, name, module);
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
    if (status == E_NOTIMPL) return help_lookup_source(address, file, line);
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
