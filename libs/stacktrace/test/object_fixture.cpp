// A small shared library built without debug information, twice: once with
// its symbol table, once stripped. FIXTURE_ENTRY names its one export, which
// returns the address of a function local to the library.
#include <cstdint>

namespace {
__attribute__((noinline)) int fixture_local_function(int x) { return x * 3 + 1; }
}  // namespace

extern "C" __attribute__((visibility("default"))) const void* FIXTURE_ENTRY() {
    return reinterpret_cast<const void*>(&fixture_local_function);
}
