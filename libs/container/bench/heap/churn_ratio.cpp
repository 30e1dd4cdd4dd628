// Small-block churn of the block allocator against the C run-time's malloc,
// for builds without Google Benchmark (the Windows cross builds). Both run
// the same pre-generated operation sequence, alternately, in one process;
// each round gives a ratio, and the median ratio is printed. Run first in a
// process that has had one thread, then with the allocator's per-thread
// front end engaged by a thread that has existed.
//
//   container_heap_churn_ratio [rounds]
#include <tarvik/container/heap.hpp>

#include "churn_workload.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace tc = tarvik::container;

namespace {

using heap_bench::churn_plan;
using heap_bench::heap_allocator;
using heap_bench::make_plan;
using crt_allocator = heap_bench::malloc_allocator;

// Replaces a random live block by a new one of a random size, touching each
// new block once; returns the seconds taken.
template <typename A>
double churn(const churn_plan& plan) {
    std::vector<void*> live(plan.initial.size());
    const auto start = std::chrono::steady_clock::now();
    heap_bench::churn_pass<A>(plan, live);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 != 0 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void compare(const char* name, const churn_plan& plan, int rounds) {
    churn<heap_allocator>(plan);  // warm both up: first regions, first pages
    churn<crt_allocator>(plan);
    std::vector<double> heap_times, crt_times, ratios;
    for (int r = 0; r < rounds; ++r) {
        // Alternate which one goes first, so neither always finds the
        // caches warmed by the other.
        double heap_s = 0, crt_s = 0;
        if (r % 2 == 0) {
            heap_s = churn<heap_allocator>(plan);
            crt_s = churn<crt_allocator>(plan);
        } else {
            crt_s = churn<crt_allocator>(plan);
            heap_s = churn<heap_allocator>(plan);
        }
        heap_times.push_back(heap_s);
        crt_times.push_back(crt_s);
        ratios.push_back(heap_s / crt_s);
    }
    const double per_op = 1e9 / static_cast<double>(plan.slot.size());
    std::printf("%-30s heap %7.1f ns/op   malloc %7.1f ns/op   heap/malloc %.2fx (median of %d rounds)\n",
                name, median(heap_times) * per_op, median(crt_times) * per_op, median(ratios), rounds);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    const churn_plan small = make_plan(10000, 1000000, 8, 512, 1);
    // 100 live blocks stay in the first-level cache: the work per operation.
    const churn_plan hot = make_plan(100, 1000000, 8, 512, 3);
    // While the process has had one thread only, every operation goes to the
    // shared state under its lock.
    compare("small_churn", small, rounds);
    compare("small_churn_100_live", hot, rounds);
    // A second thread that allocates turns the per-thread front end on for
    // the rest of the process: the same churns, now mostly served from this
    // thread's cache.
    std::thread([] { tc::heap_free(tc::heap_malloc(1)); }).join();
    compare("small_churn_engaged", small, rounds);
    compare("small_churn_100_live_engaged", hot, rounds);
    return 0;
}
