// A reading of each clock.
#include <tarvik/chrono.hpp>

#include <ctime>

#include "showcase_section.hpp"

// Each line prints the raw tick count of one clock's `now()`.
SHOWCASE_SECTION(11, "clocks (tarvik::chrono)") {
    using namespace tarvik::chrono;
    auto wall = system_clock::now();
    // `to_time_t` yields whole seconds, which `gmtime` breaks down as UTC for the printed date.
    std::time_t seconds = static_cast<std::time_t>(system_clock::to_time_t(wall));
    // The formatted text ("YYYY-MM-DD HH:MM:SS UTC") is 23 characters plus the terminator, well
    // inside 64.
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", std::gmtime(&seconds));
    out << "system_clock              " << wall.time_since_epoch().count() << " x 100 ns since 1970 (" << text
        << ")\n";
    out << "steady_clock              " << steady_clock::now().time_since_epoch().count() << " ns\n";
    out << "thread_clock              " << thread_clock::now().time_since_epoch().count() << " ns\n";
    out << "process_real_cpu_clock    " << process_real_cpu_clock::now().time_since_epoch().count()
        << " ns\n";
    out << "process_user_cpu_clock    " << process_user_cpu_clock::now().time_since_epoch().count()
        << " ns\n";
    out << "process_system_cpu_clock  " << process_system_cpu_clock::now().time_since_epoch().count()
        << " ns\n";
    // This clock's count holds three readings at once, printed in the order real, user, system.
    out << "process_cpu_clock         " << process_cpu_clock::now().time_since_epoch().count()
        << " ns {real;user;system}\n";
    // The overload taking an error_code reports a failure through `ec` instead of throwing; its
    // reading is discarded and only `ec` is shown.
    tarvik::system::error_code ec;
    steady_clock::now(ec);
    out << "steady_clock::now(ec) left ec " << (ec.failed() ? "failed" : "clear") << '\n';
}
