// auto_cpu_timer: a cpu_timer that reports when destroyed.
#include <iostream>

#include <tarvik/timer/auto_cpu_timer.hpp>

#include "timer_detail.hpp"

namespace tarvik::timer {

auto_cpu_timer::auto_cpu_timer(short places) : auto_cpu_timer(std::cout, places, default_format) {}

auto_cpu_timer::auto_cpu_timer(short places, std::string const& format)
    : auto_cpu_timer(std::cout, places, format) {}

auto_cpu_timer::auto_cpu_timer(std::string const& format)
    : auto_cpu_timer(std::cout, default_places, format) {}

auto_cpu_timer::auto_cpu_timer(std::ostream& os, short places) : auto_cpu_timer(os, places, default_format) {}

auto_cpu_timer::auto_cpu_timer(std::ostream& os, std::string const& format)
    : auto_cpu_timer(os, default_places, format) {}

auto_cpu_timer::auto_cpu_timer(std::ostream& os, short places, std::string const& format)
    : places_(places), os_(&os), format_(format) {
    start();  // after the format copy, so its allocation is not timed
}

auto_cpu_timer::~auto_cpu_timer() {
    if (is_stopped()) return;
    stop();
    try {
        report();
    } catch (...) {
        // A destructor must not throw; a failed report is lost.
    }
}

void auto_cpu_timer::report() { detail::write_times(elapsed(), *os_, format_, places_); }

}  // namespace tarvik::timer
