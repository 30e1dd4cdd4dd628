// The format language of the timers.
#include <ios>
#include <ostream>
#include <sstream>
#include <string>

#include <tarvik/timer/cpu_timer.hpp>

#include "timer_detail.hpp"

namespace tarvik::timer {

// The '%' after %p is followed by ')', which is not a directive letter, so it is printed literally
// after the percentage.
std::string const default_format(" %ws wall, %us user + %ss system = %ts CPU (%p%)\n");

namespace {

// Times are nanoseconds, so nine decimals of a second already show every stored digit.
constexpr short max_places = 9;
constexpr double nanoseconds_per_second = 1e9;
// Below a millisecond of wall or CPU time a percentage says nothing useful.
constexpr double percentage_threshold_seconds = 0.001;

// A value above 9 becomes 9, and any negative value becomes default_places. For example, 12 gives
// 9 and -4 gives default_places.
short clamp_places(short places) noexcept {
    if (places > max_places) return max_places;
    if (places < 0) return default_places;
    return places;
}

// Restores a stream's format flags and precision when it goes out of scope.
class stream_state_guard {
public:
    // The flags and precision are captured at construction. Copying is deleted so that exactly one
    // guard restores them.
    explicit stream_state_guard(std::ostream& os) : os_(os), flags_(os.flags()), precision_(os.precision()) {}
    ~stream_state_guard() {
        os_.flags(flags_);
        os_.precision(precision_);
    }
    stream_state_guard(stream_state_guard const&) = delete;
    stream_state_guard& operator=(stream_state_guard const&) = delete;

private:
    std::ostream& os_;
    std::ios_base::fmtflags flags_;
    std::streamsize precision_;
};

}  // namespace

void detail::write_times(cpu_times const& times, std::ostream& os, std::string const& format, short places) {
    places = clamp_places(places);
    // The guard is created before setf and precision, so a stream exception thrown during output
    // still gives the caller back their own settings.
    stream_state_guard guard(os);
    os.setf(std::ios_base::fixed, std::ios_base::floatfield);
    os.precision(places);

    // Both totals are computed once because %p needs wall_s and total_s together.
    double const wall_s = static_cast<double>(times.wall) / nanoseconds_per_second;
    double const total_s = static_cast<double>(times.user + times.system) / nanoseconds_per_second;

    for (std::string::size_type i = 0; i < format.size(); ++i) {
        char const c = format[i];
        char const next = i + 1 < format.size() ? format[i + 1] : '\0';
        // A '%' is printed literally when it is last or when the next character is not one of
        // "wustp". That next character then goes through the loop on its own, so "%%w" prints '%'
        // and then the wall time.
        if (c != '%' || next == '\0' || std::string::traits_type::find("wustp", 5, next) == nullptr) {
            os << c;
            continue;
        }
        ++i;  // the directive letter is consumed with its '%'
        switch (next) {
            case 'w':
                os << wall_s;
                break;
            case 'u':
                os << static_cast<double>(times.user) / nanoseconds_per_second;
                break;
            case 's':
                os << static_cast<double>(times.system) / nanoseconds_per_second;
                break;
            case 't':
                os << total_s;
                break;
            case 'p':
                // The percentage always has one decimal, and precision is reset afterwards so
                // later directives keep `places`. For example, 3 s of CPU over 1 s of wall gives
                // 300.0.
                os.precision(1);
                // Both values must be strictly above 0.001 s, so exactly one millisecond of either
                // prints "n/a".
                if (wall_s > percentage_threshold_seconds && total_s > percentage_threshold_seconds)
                    os << total_s / wall_s * 100.0;
                else
                    os << "n/a";
                os.precision(places);
                break;
        }
    }
}

std::string format(cpu_times const& times, short places, std::string const& format) {
    std::stringstream ss;
    // With these exception bits set, a failed write throws instead of returning a shortened
    // string.
    ss.exceptions(std::ios_base::failbit | std::ios_base::badbit);
    detail::write_times(times, ss, format, places);
    return ss.str();
}

std::string format(cpu_times const& times, short places) { return format(times, places, default_format); }

}  // namespace tarvik::timer
