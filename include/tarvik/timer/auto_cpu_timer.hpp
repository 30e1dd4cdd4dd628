// tarvik/timer/auto_cpu_timer.hpp
//
// A cpu_timer that reports itself when it goes out of scope:
//
//   {
//       tarvik::timer::auto_cpu_timer t;   // prints to std::cout at scope end
//       work();
//   }
//
// The stream, the decimal places and the format text are fixed at
// construction (see cpu_timer.hpp for the format language). The stream is not
// owned and must outlive the timer. No locking: one thread at a time uses a
// timer (and its stream, while it reports).
#ifndef TARVIK_TIMER_AUTO_CPU_TIMER_HPP
#define TARVIK_TIMER_AUTO_CPU_TIMER_HPP

#include <ostream>
#include <string>

#include <tarvik/timer/config.hpp>
#include <tarvik/timer/cpu_timer.hpp>

namespace tarvik::timer {

class TARVIK_TIMER_DECL auto_cpu_timer : public cpu_timer {
public:
    // Each constructor stores its settings and starts the timer. Without a
    // stream the report goes to std::cout; without places, 6; without a
    // format, default_format. May throw std::bad_alloc (the format copy).
    explicit auto_cpu_timer(short places = default_places);
    auto_cpu_timer(short places, std::string const& format);
    explicit auto_cpu_timer(std::string const& format);
    explicit auto_cpu_timer(std::ostream& os, short places = default_places);
    auto_cpu_timer(std::ostream& os, std::string const& format);
    auto_cpu_timer(std::ostream& os, short places, std::string const& format);

    auto_cpu_timer(auto_cpu_timer const&) = default;
    auto_cpu_timer& operator=(auto_cpu_timer const&) = default;

    // A running timer stops and reports; any exception of the report is
    // swallowed. A stopped timer is destroyed silently.
    ~auto_cpu_timer();

    // Writes the elapsed times so far to the stream; does not stop the timer.
    // Stream errors behave as the stream is set up (it may throw).
    void report();

    // The format text the reports use. Never throws.
    std::string const& format_string() const noexcept { return format_; }
    // The places as given (the report clamps them). Never throws.
    short places() const noexcept { return places_; }
    // The stream the reports go to. Never throws.
    std::ostream& ostream() const noexcept { return *os_; }

private:
    short places_;
    std::ostream* os_;  // not owned
    std::string format_;
};

}  // namespace tarvik::timer

#endif  // TARVIK_TIMER_AUTO_CPU_TIMER_HPP
