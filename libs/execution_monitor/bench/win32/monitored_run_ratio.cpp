// The cost of monitoring, for builds without Google Benchmark (the Windows
// cross builds): a monitored run of a trivial function against the plain
// call, and a monitored run that ends in a fault against one that ends in a
// thrown exception caught by a plain try/catch (what a program without the
// monitor pays to leave a function early). Both sides of a pair run
// alternately in one process, in rounds; the median time per run of each
// side and the median ratio of the rounds are printed.
//
//   execution_monitor_run_ratio [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <tarvik/execution_monitor.hpp>

namespace {

volatile int zero = 0;

__attribute__((noinline)) int answer() { return 42; }
__attribute__((noinline)) int divide_by_zero() { return 42 / zero; }
__attribute__((noinline)) int throw_error() { throw std::runtime_error("early"); }

// Seconds for `runs` calls of `body`.
template <typename Body>
double timed(int runs, Body body) {
    auto const start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename Measured, typename Peer>
void compare(char const* what, char const* peer_name, int rounds, int runs, Measured measured, Peer peer) {
    std::vector<double> measured_ns, peer_ns, ratios;
    for (int r = 0; r < rounds; ++r) {
        double const m = timed(runs, measured) / runs * 1e9;
        double const p = timed(runs, peer) / runs * 1e9;
        measured_ns.push_back(m);
        peer_ns.push_back(p);
        ratios.push_back(m / p);
    }
    std::printf("%-34s %10.1f ns   %-30s %8.1f ns   ratio %.1f\n", what, median(measured_ns), peer_name,
                median(peer_ns), median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    int const rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    tarvik::execution_monitor monitor;
    tarvik::function<int()> const trivial(&answer);
    tarvik::function<int()> const faulting(&divide_by_zero);

    compare(
        "monitored run, trivial function", "plain call", rounds, 2000,
        [&] { return monitor.execute(trivial); }, [&] { return trivial(); });
    compare(
        "monitored run ending in a fault", "thrown and caught exception", rounds, 200,
        [&] {
            try {
                monitor.execute(faulting);
            } catch (tarvik::execution_exception const&) {
            }
        },
        [] {
            try {
                throw_error();
            } catch (std::runtime_error const&) {
            }
        });
    return 0;
}
