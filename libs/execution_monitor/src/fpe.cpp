#include <tarvik/execution_monitor/fpe.hpp>

#include "platform.hpp"

namespace tarvik::fpe {
namespace {

namespace platform = monitor_platform;

// Clears the pending flags, then traps (enabling) or masks the exceptions in
// `mask`; returns the set that trapped before.
unsigned change(unsigned mask, bool enabling) noexcept {
    platform::clear_fp_status();
    unsigned before = 0;
    if (platform::read_fp_enabled(&before) != 0) return invalid_state;
    unsigned const requested = mask & all_exceptions;
    unsigned const after = enabling ? (before | requested) : (before & ~requested);
    if (platform::write_fp_enabled(after) != 0) return invalid_state;
    return before;
}

}  // namespace

unsigned enable(unsigned mask) noexcept { return change(mask, true); }

unsigned disable(unsigned mask) noexcept { return change(mask, false); }

}  // namespace tarvik::fpe
