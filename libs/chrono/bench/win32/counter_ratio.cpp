// steady_clock::now() against the raw performance-counter read a program
// would otherwise make, in the same process; prints the ratio of the two.
#include <tarvik/chrono.hpp>

#include <windows.h>

#include "alternating_ratio.hpp"

int main() {
    volatile long long sink = 0;
    tarvik_bench::alternating_ratio(
        "tarvik steady_clock::now()",
        [&] { sink = tarvik::chrono::steady_clock::now().time_since_epoch().count(); },
        "QueryPerformanceCounter",
        [&] {
            LARGE_INTEGER v;
            QueryPerformanceCounter(&v);
            sink = v.QuadPart;
        });
    tarvik_bench::alternating_ratio(
        "tarvik system_clock::now()",
        [&] { sink = tarvik::chrono::system_clock::now().time_since_epoch().count(); },
        "GetSystemTimeAsFileTime",
        [&] {
            FILETIME t;
            GetSystemTimeAsFileTime(&t);
            sink = t.dwLowDateTime;
        });
    return 0;
}
