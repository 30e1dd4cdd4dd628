// tarvik/chrono.hpp: the clocks of the collection (libtarvik_chrono).
//
// system_clock, steady_clock                     system_clocks.hpp
// thread_clock                                   thread_clock.hpp
// process_{real,user,system}_cpu_clock,
// process_cpu_clock, process_times               process_cpu_clocks.hpp
//
// Each clock is an empty class with static members: `now()` never throws and
// returns the zero reading on failure; `now(ec)` follows the collection's
// error_code rule (tarvik/system/throw_marker.hpp).
#ifndef TARVIK_CHRONO_HPP
#define TARVIK_CHRONO_HPP

#include <tarvik/chrono/duration.hpp>
#include <tarvik/chrono/process_cpu_clocks.hpp>
#include <tarvik/chrono/process_times.hpp>
#include <tarvik/chrono/system_clocks.hpp>
#include <tarvik/chrono/thread_clock.hpp>
#include <tarvik/system/throw_marker.hpp>

#endif  // TARVIK_CHRONO_HPP
