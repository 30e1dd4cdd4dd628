// Symbols through elfutils libdwfl: a session reports the objects mapped into
// this process (from /proc/self/maps) and reads each object's symbol table
// and DWARF line table only when an address inside it is looked up.
#include <cxxabi.h>
#include <dwarf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "../platform.hpp"

namespace tarvik::stacktrace::platform {

struct symbol_session {
    Dwfl* dwfl;
};

namespace {

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
std::atomic<bool> session_failure{false};
#endif

// Objects are found by the paths in the process's mappings; separate debug
// files by the standard rules (build id, .gnu_debuglink, /usr/lib/debug).
const Dwfl_Callbacks process_callbacks = {
    dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo,
    nullptr,  // section addresses: only needed for relocatable objects
    nullptr,  // default debug-file search path
};

Dwarf_Addr to_dwarf_address(const void* address) {
    return static_cast<Dwarf_Addr>(reinterpret_cast<std::uintptr_t>(address));
}

// The part of `path` after its last '/'.
const char* file_name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

struct free_deleter {
    void operator()(void* p) const noexcept { std::free(p); }
};

// The function name of an ELF symbol: the symbol table may carry a version
// ("memcpy@@GLIBC_2.14"), which names the interface, not the function.
void assign_function_name(std::string& out, const char* symbol) {
    const char* version = std::strchr(symbol, '@');
    const std::string unversioned(symbol, version ? version : symbol + std::strlen(symbol));
    symbol = unversioned.c_str();
    int status = 0;
    std::unique_ptr<char, free_deleter> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status));
    if (status == -1) throw std::bad_alloc();
    // C names and names the demangler does not understand stay as they are.
    out.assign(status == 0 && demangled ? demangled.get() : symbol);
}

// The name of a function's scope: its linkage name demangled (qualified,
// with the parameter list, as the symbol table shows functions), else its
// plain name (C functions). Inlined and out-of-line instances carry their
// names on the abstract origin or the declaration, which the lookup follows.
void assign_scope_name(std::string& out, Dwarf_Die* scope) {
    Dwarf_Attribute attribute;
    const char* linkage = dwarf_formstring(dwarf_attr_integrate(scope, DW_AT_linkage_name, &attribute));
    if (linkage == nullptr)
        linkage = dwarf_formstring(dwarf_attr_integrate(scope, DW_AT_MIPS_linkage_name, &attribute));
    if (linkage != nullptr) {
        assign_function_name(out, linkage);
        return;
    }
    const char* plain = dwarf_formstring(dwarf_attr_integrate(scope, DW_AT_name, &attribute));
    out.assign(plain ? plain : "");
}

bool is_function_scope(int tag) { return tag == DW_TAG_inlined_subroutine || tag == DW_TAG_subprogram; }

}  // namespace

symbol_session* open_symbol_session() noexcept {
#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
    if (session_failure.load()) return nullptr;
#endif
    Dwfl* dwfl = dwfl_begin(&process_callbacks);
    if (dwfl == nullptr) return nullptr;
    if (dwfl_linux_proc_report(dwfl, getpid()) != 0 || dwfl_report_end(dwfl, nullptr, nullptr) != 0) {
        dwfl_end(dwfl);
        return nullptr;
    }
    auto* session = new (std::nothrow) symbol_session{dwfl};
    if (session == nullptr) dwfl_end(dwfl);
    return session;
}

void close_symbol_session(symbol_session* session) noexcept {
    if (session == nullptr) return;
    dwfl_end(session->dwfl);
    delete session;
}

void lookup_symbol(symbol_session& session, const void* address, std::string* name, std::string* module) {
    name->clear();
    if (module) module->clear();
    const Dwarf_Addr at = to_dwarf_address(address);
    Dwfl_Module* mod = dwfl_addrmodule(session.dwfl, at);
    if (mod == nullptr) return;
    if (module) {
        const char* path =
            dwfl_module_info(mod, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        if (path) module->assign(file_name_of(path));
    }
    GElf_Off offset = 0;
    GElf_Sym symbol;
    const char* symbol_name = dwfl_module_addrinfo(mod, at, &offset, &symbol, nullptr, nullptr, nullptr);
    if (symbol_name && *symbol_name) assign_function_name(*name, symbol_name);
}

bool lookup_source(symbol_session& session, const void* address, std::string* file, std::size_t* line) {
    const Dwarf_Addr at = to_dwarf_address(address);
    Dwfl_Module* mod = dwfl_addrmodule(session.dwfl, at);
    if (mod == nullptr) return false;
    Dwfl_Line* entry = dwfl_module_getsrc(mod, at);
    if (entry == nullptr) return false;
    int line_number = 0;
    const char* source = dwfl_lineinfo(entry, nullptr, &line_number, nullptr, nullptr, nullptr);
    if (source == nullptr || line_number <= 0) return false;
    if (file) file->assign(source);
    *line = static_cast<std::size_t>(line_number);
    return true;
}

bool lookup_inline_scopes(symbol_session& session, const void* address, std::vector<source_scope>& scopes) {
    const Dwarf_Addr at = to_dwarf_address(address);
    Dwfl_Module* mod = dwfl_addrmodule(session.dwfl, at);
    if (mod == nullptr) return false;
    Dwarf_Addr bias = 0;
    Dwarf_Die* unit = dwfl_module_addrdie(mod, at, &bias);
    if (unit == nullptr) return false;
    Dwarf_Files* files = nullptr;
    std::size_t file_count = 0;
    if (dwarf_getsrcfiles(unit, &files, &file_count) != 0) files = nullptr;

    // The innermost function scope at the address. (Past an inlined call the
    // scopes found here are those around its abstract definition, not its
    // caller: the callers are found below, by the tree of the concrete code.)
    Dwarf_Die current;
    {
        Dwarf_Die* found = nullptr;
        const int found_count = dwarf_getscopes(unit, at - bias, &found);
        const std::unique_ptr<Dwarf_Die, free_deleter> owner(found);
        int i = 0;
        while (i < found_count && !is_function_scope(dwarf_tag(&found[i]))) ++i;  // lexical blocks
        if (i >= found_count) return false;
        current = found[i];
    }

    // The innermost scope executes the line of the address itself; each
    // function a call was inlined into executes the line of that call.
    source_scope next;
    lookup_source(session, address, &next.file, &next.line);
    const std::size_t first = scopes.size();
    for (;;) {
        assign_scope_name(next.name, &current);
        scopes.push_back(std::move(next));
        if (dwarf_tag(&current) != DW_TAG_inlined_subroutine) break;  // the function that owns the code
        next = source_scope();
        Dwarf_Attribute attribute;
        Dwarf_Word value = 0;
        if (dwarf_formudata(dwarf_attr(&current, DW_AT_call_line, &attribute), &value) == 0)
            next.line = static_cast<std::size_t>(value);
        if (files != nullptr &&
            dwarf_formudata(dwarf_attr(&current, DW_AT_call_file, &attribute), &value) == 0) {
            const char* file = dwarf_filesrc(files, static_cast<std::size_t>(value), nullptr, nullptr);
            if (file != nullptr) next.file.assign(file);
        }
        // The caller: the nearest function scope around this inlined call.
        Dwarf_Die* chain = nullptr;
        const int chain_count = dwarf_getscopes_die(&current, &chain);
        const std::unique_ptr<Dwarf_Die, free_deleter> owner(chain);
        int i = 1;  // chain[0] is the inlined call itself
        while (i < chain_count && !is_function_scope(dwarf_tag(&chain[i]))) ++i;
        if (i >= chain_count) break;
        current = chain[i];
    }
    return scopes.size() != first;
}

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
void set_symbol_session_failure(bool fail) noexcept { session_failure.store(fail); }
#endif

}  // namespace tarvik::stacktrace::platform
