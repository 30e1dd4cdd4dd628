// With argv[2] "inside_alternate_stack": registers a region around the
// current stack pointer as the alternate signal stack. The thread then counts
// as running on its alternate stack, and the monitor cannot install one of
// its own (a real failure of its preparation). No signal may arrive
// afterwards.
#include "../program_setup.hpp"

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

void prepare_program(int argc, char** argv) {
    if (argc <= 2 || std::strcmp(argv[2], "inside_alternate_stack") != 0) return;
    char anchor = 0;
    constexpr std::size_t reach = 64 * 1024;
    stack_t region{};
    region.ss_sp = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(&anchor) - reach);
    region.ss_size = 2 * reach;
    sigaltstack(&region, nullptr);
}
