// The shared faults that need the system's memory calls or its
// floating-point unit, on Windows.
#include "faults.hpp"

namespace faults {

TARVIK_DELIBERATE_FAULT int write_read_only_page(bool print_address) {
    void* page = page_with(PAGE_READONLY, print_address);
    if (page == nullptr) return 99;
    *static_cast<int volatile*>(page) = 1;
    return 0;
}

TARVIK_DELIBERATE_FAULT int divide_float_by_zero(bool enable_trap) {
    if (enable_trap) tarvik::fpe::enable(tarvik::fpe::divide_by_zero);
    volatile double result = 1.0 / zero_fp;
    x87_wait();
    return result > 1.0 ? 1 : 0;
}

}  // namespace faults
