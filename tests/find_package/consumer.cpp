// Uses the installed collection: a clock reading, a CPU timer, and bzip2,
// which the package re-exports.
#include <bzlib.h>

#include <tarvik/chrono.hpp>
#include <tarvik/timer.hpp>

#include <cstdio>
#include <string>

int main() {
    tarvik::timer::cpu_timer timer;
    auto now = tarvik::chrono::steady_clock::now();
    timer.stop();
    std::string text = tarvik::timer::format(timer.elapsed());
    std::printf("steady clock: %lld ns; timer: %s; bzip2 %s\n",
                static_cast<long long>(now.time_since_epoch().count()), text.c_str(),
                BZ2_bzlibVersion());
    return now.time_since_epoch().count() > 0 && !text.empty() ? 0 : 1;
}
