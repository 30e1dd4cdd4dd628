// The shared faults that need the system's memory calls, on Linux.
#include "faults.hpp"

namespace faults {

TARVIK_DELIBERATE_FAULT int write_read_only_page(bool print_address) {
    void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 99;
    if (print_address) print_page(page);
    *static_cast<int volatile*>(page) = 1;
    return 0;
}

TARVIK_DELIBERATE_FAULT int divide_float_by_zero(bool enable_trap) {
    if (enable_trap) tarvik::fpe::enable(tarvik::fpe::divide_by_zero);
    volatile double result = 1.0 / zero_fp;
    return result > 1.0 ? 1 : 0;
}

}  // namespace faults
