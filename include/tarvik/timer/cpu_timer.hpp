// tarvik/timer/cpu_timer.hpp
//
// Measuring wall, user and system time at once, and rendering the three as
// text.
//
//   tarvik::timer::cpu_timer t;          // starts running
//   work();
//   std::cout << t.format();             // " 0.512345s wall, 0.500000s user + ..."
//
// Wall time comes from tarvik::chrono::steady_clock; user and system time are
// the CPU times of the whole process (all its threads).
//
// Format language: "%w" wall seconds, "%u" user seconds, "%s" system
// seconds, "%t" user + system seconds, "%p" CPU time as a percentage of wall
// time with one decimal ("n/a" when either is at most a millisecond). Every
// other character, including a '%' before any other character or at the end,
// is copied. Seconds are written with `places` decimals: 0 to 9 as given,
// above 9 as 9, negative as 6.
#ifndef TARVIK_TIMER_CPU_TIMER_HPP
#define TARVIK_TIMER_CPU_TIMER_HPP

#include <cstdint>
#include <string>

#include <tarvik/timer/config.hpp>

namespace tarvik::timer {

using nanosecond_type = std::int64_t;

// Elapsed times, each in nanoseconds.
struct cpu_times {
    nanosecond_type wall = 0;    // elapsed real time
    nanosecond_type user = 0;    // user-mode CPU time of the whole process
    nanosecond_type system = 0;  // kernel-mode CPU time of the whole process

    void clear() noexcept { wall = user = system = 0; }
    friend bool operator==(cpu_times const& a, cpu_times const& b) noexcept {
        return a.wall == b.wall && a.user == b.user && a.system == b.system;
    }
    friend bool operator!=(cpu_times const& a, cpu_times const& b) noexcept { return !(a == b); }
};

// " %ws wall, %us user + %ss system = %ts CPU (%p%)\n", built when the
// library is loaded.
TARVIK_TIMER_DECL extern std::string const default_format;

// Decimal places used when none (or a negative number) is given.
constexpr short default_places = 6;

// format(times, places, format)
//
// Renders `times` through the format language. Throws std::ios_base::failure
// if the internal stream fails, std::bad_alloc. Thread-safe.
TARVIK_TIMER_DECL std::string format(cpu_times const& times, short places, std::string const& format);

// format(times, places): the same with default_format.
TARVIK_TIMER_DECL std::string format(cpu_times const& times, short places = default_places);

// cpu_timer
//
// Running or stopped. While running it holds the start sample; while stopped
// the elapsed times. Copyable; no locking: one thread at a time. A failed
// process-times query makes that sample's user and system times -1 ns; a
// failed steady-clock read makes its wall time 0. Nothing throws except
// format().
class TARVIK_TIMER_DECL cpu_timer {
public:
    // Constructs and starts.
    cpu_timer() noexcept { start(); }

    // True after stop(), false while running.
    bool is_stopped() const noexcept { return is_stopped_; }

    // Stopped: the frozen elapsed times. Running: the times since the start
    // sample; the timer keeps running.
    cpu_times elapsed() const noexcept;

    // format(elapsed(), places) and format(elapsed(), places, format); they
    // throw what the free format() throws.
    std::string format(short places = default_places) const;
    std::string format(short places, std::string const& format) const;

    // Takes a new start sample and runs, from any state (a running timer
    // restarts and the accumulated time is discarded).
    void start() noexcept;

    // Running: freezes the elapsed times. Stopped: does nothing.
    void stop() noexcept;

    // Stopped: runs again, accumulating on top of the frozen times. Running:
    // does nothing.
    void resume() noexcept;

private:
    cpu_times times_;  // running: start sample; stopped: elapsed times
    bool is_stopped_ = false;
};

}  // namespace tarvik::timer

#endif  // TARVIK_TIMER_CPU_TIMER_HPP
