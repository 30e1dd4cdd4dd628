// Nanoseconds per switch in a ping-pong between two contexts: jump_fcontext
// against the system's fibers (SwitchToFiber), in the same run. Google
// Benchmark is not available for this platform, so a small harness times
// both alternately, round after round, and prints each one's median and the
// ratio of the medians.
//
//   context_fiber_compare [rounds] [round-trips per round]
#include <tarvik/context.hpp>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform_support.hpp"

namespace {

using tarvik::context::fcontext;
using tarvik::context::jump_fcontext;
using tarvik::context::make_fcontext;
using tarvik::context::transfer;

using steady = std::chrono::steady_clock;

void bounce(transfer t) {
    for (;;) t = jump_fcontext(t.from, t.data);
}

// One round of `trips` round trips, two switches each; nanoseconds per switch.
double time_fcontext(fcontext& ctx, long trips) {
    const steady::time_point start = steady::now();
    for (long i = 0; i < trips; ++i) ctx = jump_fcontext(ctx, nullptr).from;
    return std::chrono::duration<double, std::nano>(steady::now() - start).count() / (2.0 * trips);
}

void* main_fiber = nullptr;

void CALLBACK fiber_bounce(void*) {
    for (;;) ::SwitchToFiber(main_fiber);
}

double time_fibers(void* fiber, long trips) {
    const steady::time_point start = steady::now();
    for (long i = 0; i < trips; ++i) ::SwitchToFiber(fiber);
    return std::chrono::duration<double, std::nano>(steady::now() - start).count() / (2.0 * trips);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 21;
    const long trips = argc > 2 ? std::atol(argv[2]) : 200000;
    if (rounds < 1 || trips < 1) {
        std::fprintf(stderr, "usage: %s [rounds >= 1] [round-trips per round >= 1]\n", argv[0]);
        return 2;
    }

    mapped_stack stack;
    fcontext ctx = make_fcontext(stack.top(), stack.allocation_size(), &bounce);
    ctx = jump_fcontext(ctx, nullptr).from;

    main_fiber = ::ConvertThreadToFiber(nullptr);
    void* fiber = ::CreateFiber(stack.size(), &fiber_bounce, nullptr);
    if (main_fiber == nullptr || fiber == nullptr) {
        std::fprintf(stderr, "fibers unavailable: error %lu\n", ::GetLastError());
        return 1;
    }

    // Warm both up, then alternate so that both see the same machine.
    time_fcontext(ctx, trips / 10 + 1);
    time_fibers(fiber, trips / 10 + 1);
    std::vector<double> fcontext_ns, fiber_ns;
    for (int round = 0; round < rounds; ++round) {
        fcontext_ns.push_back(time_fcontext(ctx, trips));
        fiber_ns.push_back(time_fibers(fiber, trips));
    }
    const double ours = median(fcontext_ns);
    const double theirs = median(fiber_ns);
    std::printf("jump_fcontext  %8.2f ns per switch (median of %d rounds of %ld round trips)\n", ours, rounds,
                trips);
    std::printf("SwitchToFiber  %8.2f ns per switch\n", theirs);
    std::printf("ratio SwitchToFiber / jump_fcontext: %.2f\n", theirs / ours);

    ::DeleteFiber(fiber);
    ::ConvertFiberToThread();
    return 0;
}
