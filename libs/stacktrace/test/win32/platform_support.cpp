// What the stack-trace tests take from the platform, here Windows.
#include "../platform_support.hpp"

#include <windows.h>

#include <cstdint>
#include <set>
#include <string>

namespace {

// The mangled name under which the library exports
// this_thread_frames::collect(const void**, std::size_t, std::size_t).
constexpr const char* collect_export =
    sizeof(std::size_t) == 8 ? "_ZN6tarvik10stacktrace6detail18this_thread_frames7collectEPPKvyy"
                             : "_ZN6tarvik10stacktrace6detail18this_thread_frames7collectEPPKvjj";

}  // namespace

// Whether `pc` lies inside this_thread_frames::collect: in the module that
// contains it, at most a short function's length past that module's export.
bool lies_in_collect(const void* pc) {
    HMODULE module = nullptr;
    if (!::GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            static_cast<const char*>(pc), &module))
        return false;
    const auto entry = reinterpret_cast<std::uintptr_t>(::GetProcAddress(module, collect_export));
    const auto at = reinterpret_cast<std::uintptr_t>(pc);
    constexpr std::uintptr_t short_function_bytes = 256;
    return entry != 0 && at > entry && at < entry + short_function_bytes;
}

// A function's name as the symboliser shows it: the qualified name from the
// debug information, without a parameter list.
std::string shown_function_name(const std::string& qualified, const std::string&) { return qualified; }

// The names a DLL exports, read from the export directory of its image.
std::set<std::string> exported_symbols(const char* library) {
    std::set<std::string> names;
    HMODULE module = ::LoadLibraryA(library);
    if (module == nullptr) return names;
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (entry.VirtualAddress != 0) {
        const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
        const auto* name_offsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
        for (DWORD i = 0; i < exports->NumberOfNames; ++i)
            names.insert(reinterpret_cast<const char*>(base + name_offsets[i]));
    }
    ::FreeLibrary(module);
    return names;
}

// A DLL without debug information names only its exports: its local
// functions are unknown.
const bool symbol_table_names_local_functions = false;
