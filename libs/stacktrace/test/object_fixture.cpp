// The tests read source lines of this file: its layout stays as written.
// clang-format off
// A small shared library built without debug information, twice: once with
// its symbol table, once stripped. FIXTURE_ENTRY names the export that
// returns the address of a function local to the library, FIXTURE_SELF the
// export that returns its own address.
#include <cstdint>

#include <tarvik/config/export.hpp>

namespace {
__attribute__((noinline)) int fixture_local_function(int x) { return x * 3 + 1; }
}  // namespace

extern "C" TARVIK_SYMBOL_EXPORT const void* FIXTURE_ENTRY() {
    return reinterpret_cast<const void*>(&fixture_local_function);
}

extern "C" TARVIK_SYMBOL_EXPORT const void* FIXTURE_SELF() { return reinterpret_cast<const void*>(&FIXTURE_SELF); }
