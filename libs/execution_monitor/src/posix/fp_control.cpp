// Floating-point control on x86: the x87 control word and the SSE control and
// status register (MXCSR), through the bit translation of fp_unit_bits.hpp.
#include <cstdint>

#include "../fp_unit_bits.hpp"
#include "../platform.hpp"

namespace tarvik::monitor_platform {

void clear_fp_status() noexcept { fp_unit::clear_status(); }

int read_fp_enabled(unsigned* enabled) noexcept {
    // An exception counts as enabled when either unit traps it.
    *enabled = fp_unit::enabled_in_units();
    return 0;
}

int write_fp_enabled(unsigned enabled) noexcept {
    fp_unit::enable_in_units(enabled);
    return 0;
}

}  // namespace tarvik::monitor_platform
