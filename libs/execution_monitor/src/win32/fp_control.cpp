// Floating-point control through the C run-time: `_clearfp` and
// `_controlfp_s`, whose exception mask bits are the interface bits of
// fpe.hpp (a set bit in the control word means masked: no trap).
//
// The run-time controls the unit that its `double` arithmetic uses (x87 on
// 32-bit, SSE on 64-bit Windows), but programs use both: `long double` is
// the x87 format everywhere, and 32-bit code may use SSE. The masks are
// therefore also written to the other unit, so that the same exceptions trap
// in both, and an exception counts as enabled when either unit traps it.
#include <float.h>

#include <cstdint>

#include "../fp_unit_bits.hpp"
#include "../platform.hpp"

namespace tarvik::monitor_platform {
namespace {

constexpr unsigned exception_mask_bits = 0x8001F;  // _MCW_EM

}  // namespace

void clear_fp_status() noexcept { ::_clearfp(); }

int read_fp_enabled(unsigned* enabled) noexcept {
    unsigned int control = 0;
    if (int const error = ::_controlfp_s(&control, 0, 0); error != 0) return error;
    *enabled = (~control & exception_mask_bits) | fp_unit::enabled_in_units();
    return 0;
}

int write_fp_enabled(unsigned enabled) noexcept {
    unsigned int control = 0;
    if (int const error = ::_controlfp_s(&control, ~enabled & exception_mask_bits, exception_mask_bits);
        error != 0)
        return error;
    fp_unit::enable_in_units(enabled);
    return 0;
}

}  // namespace tarvik::monitor_platform
