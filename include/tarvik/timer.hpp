// tarvik/timer.hpp: the CPU timers of the collection (libtarvik_timer).
//
// cpu_times, cpu_timer, format()   cpu_timer.hpp
// auto_cpu_timer                   auto_cpu_timer.hpp
#ifndef TARVIK_TIMER_HPP
#define TARVIK_TIMER_HPP

#include <tarvik/timer/auto_cpu_timer.hpp>
#include <tarvik/timer/cpu_timer.hpp>

#endif  // TARVIK_TIMER_HPP
