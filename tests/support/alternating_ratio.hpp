// Benchmark support where Google Benchmark is not available (the Windows
// cross builds): times two operations in the same process, alternating
// between them round by round so that both see the same machine state, and
// prints each one's median cost per call and the median of the per-round
// ratios (ours over the peer's).
#ifndef TARVIK_TESTS_SUPPORT_ALTERNATING_RATIO_HPP
#define TARVIK_TESTS_SUPPORT_ALTERNATING_RATIO_HPP

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace tarvik_bench {

template <class F>
double nanoseconds_per_call(F& f, long calls) {
    auto const start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) f();
    auto const stop = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(calls);
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::size_t const n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs `rounds` rounds of `calls` calls of each operation (the first of each
// pair alternates), prints one line and returns the median ratio.
template <class Ours, class Peer>
double alternating_ratio(char const* name, Ours ours, char const* peer_name, Peer peer, long calls = 200000,
                         int rounds = 15) {
    nanoseconds_per_call(ours, calls / 10);  // warm up both
    nanoseconds_per_call(peer, calls / 10);
    std::vector<double> ours_ns, peer_ns, ratios;
    for (int r = 0; r < rounds; ++r) {
        double a, b;
        if (r % 2 == 0) {
            a = nanoseconds_per_call(ours, calls);
            b = nanoseconds_per_call(peer, calls);
        } else {
            b = nanoseconds_per_call(peer, calls);
            a = nanoseconds_per_call(ours, calls);
        }
        ours_ns.push_back(a);
        peer_ns.push_back(b);
        ratios.push_back(a / b);
    }
    double const ratio = median(ratios);
    std::printf("%-40s %9.1f ns   %-40s %9.1f ns   ratio %.3f (median of %d rounds)\n", name, median(ours_ns),
                peer_name, median(peer_ns), ratio, rounds);
    return ratio;
}

}  // namespace tarvik_bench

#endif  // TARVIK_TESTS_SUPPORT_ALTERNATING_RATIO_HPP
