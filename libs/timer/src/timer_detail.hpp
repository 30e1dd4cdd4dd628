// Operations shared by cpu_timer and auto_cpu_timer.
#ifndef TARVIK_LIBS_TIMER_SRC_TIMER_DETAIL_HPP
#define TARVIK_LIBS_TIMER_SRC_TIMER_DETAIL_HPP

#include <ostream>
#include <string>

#include <tarvik/timer/cpu_timer.hpp>

namespace tarvik::timer::detail {

// Fills `t` with the current wall time (steady clock; 0 when it fails) and the
// process's user and system times (both -1 when that query fails).
void sample_cpu_times(cpu_times& t) noexcept;

// Renders `times` into `os` through the format language with `places`
// clamped to 0..9 (negative: 6). The stream's format flags and precision are
// restored on every exit; stream errors follow the stream's own settings.
void write_times(cpu_times const& times, std::ostream& os, std::string const& format, short places);

}  // namespace tarvik::timer::detail

#endif  // TARVIK_LIBS_TIMER_SRC_TIMER_DETAIL_HPP
