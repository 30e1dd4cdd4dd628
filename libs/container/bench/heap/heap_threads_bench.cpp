// The block allocator under several threads, against glibc malloc and
// mimalloc in the same run: private small churn on 1 to 16 threads,
// producer-consumer pairs on 2 to 16 threads (every block freed by the other
// thread of its pair), the 99th percentile latency of one allocation at 8
// threads, and a mixed 1 B-1 MiB malloc/free/realloc workload of whole
// programs run on each allocator through LD_PRELOAD, with the resident size
// each allocator reached and kept. The resident sizes are per process, so
// only the whole programs have one per allocator.
//
// Every benchmark in this program runs with the allocator's per-thread front
// end engaged: benchmark threads have existed in the process before any
// measured loop (see engage_threads), which is what a real multi-threaded
// program sees.
#include <tarvik/container/heap.hpp>

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_allocators.hpp"

// The current environment, which run_workload copies for the child with any LD_PRELOAD removed.
extern char** environ;

namespace tc = tarvik::container;

namespace {

using namespace heap_bench;

// A second thread that allocates turns the allocator's front end on for
// the rest of the process (it stays off while only one thread has used it).
void engage_threads() {
    // A function-local static is initialised once, under the language's thread-safe
    // initialisation, so the extra thread starts at most once per process, however many benchmarks
    // call this.
    static const bool engaged = [] {
        // The thread is joined before returning, so the allocator has already seen a second thread
        // before any measured loop begins.
        std::thread([] { tc::heap_free(tc::heap_malloc(1)); }).join();
        return true;
    }();
    (void)engaged;
}

// Log-uniform sizes in [lo, hi].
std::vector<std::size_t> log_uniform_sizes(std::size_t count, double lo, double hi, unsigned seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> log_size(std::log(lo), std::log(hi));
    std::vector<std::size_t> sizes(count);
    // Taking exp of a uniform logarithm gives a log-uniform size; for [8, 512] the median is
    // exp((ln 8 + ln 512) / 2) = 64.
    for (auto& s : sizes) s = static_cast<std::size_t>(std::exp(log_size(rng)));
    return sizes;
}

// --- private churn: each thread replaces random blocks of its own ------------

constexpr int max_threads = 16;
// Each thread keeps 1,000 live blocks and makes 200,000 replacements per pass.
constexpr std::size_t churn_live = 1000;
constexpr std::size_t churn_operations = 200000;

const churn_plan& plan_for(int thread) {
    // Built once for all threads; plan t uses seeds 100 + t for its initial sizes, 200 + t for its
    // new sizes and 300 + t for its slots, so no two threads replay the same sequence.
    static const std::vector<churn_plan> plans = [] {
        std::vector<churn_plan> all(max_threads);
        for (unsigned t = 0; t < all.size(); ++t) {
            churn_plan& p = all[t];
            p.initial = log_uniform_sizes(churn_live, 8, 512, 100 + t);
            p.size = log_uniform_sizes(churn_operations, 8, 512, 200 + t);
            std::mt19937_64 rng(300 + t);
            std::uniform_int_distribution<std::size_t> pick(0, churn_live - 1);
            p.slot.resize(churn_operations);
            for (auto& s : p.slot) s = pick(rng);
        }
        return all;
    }();
    // ThreadRange(1, 16) gives thread indices 0 to 15, so each thread gets a plan of its own; the
    // modulo keeps any index in range.
    return plans[static_cast<std::size_t>(thread) % plans.size()];
}

template <typename A>
void private_churn(benchmark::State& state) {
    if (!usable<A>(state)) return;
    engage_threads();  // the one-thread run is first, before the benchmark library starts any thread
    // The thread index selects the same plan on every run, for every allocator.
    const churn_plan& plan = plan_for(state.thread_index());
    // Each thread owns its live vector; churn_pass fills it at the start of a pass and frees every
    // block at the end.
    std::vector<void*> live(churn_live);
    for (auto _ : state) {
        churn_pass<A>(plan, live);
        benchmark::ClobberMemory();
    }
    // Only the replacements count as items, not the initial allocations or the final frees.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * plan.slot.size()));
}

// --- one thread, small churn over 10,000 live blocks, front end engaged ------

template <typename A>
void small_churn_engaged(benchmark::State& state) {
    if (!usable<A>(state)) return;
    engage_threads();
    // Fixed seeds 1, 2 and 3 give every allocator the same sizes and slots; each template
    // instantiation builds its own copies once.
    static const std::vector<std::size_t> initial = log_uniform_sizes(10000, 8, 512, 1);
    static const std::vector<std::size_t> sizes = log_uniform_sizes(1000000, 8, 512, 2);
    static const std::vector<std::size_t> slots = [] {
        std::mt19937_64 rng(3);
        // The range 0 to 9999 matches the 10,000 initial blocks.
        std::uniform_int_distribution<std::size_t> pick(0, 9999);
        std::vector<std::size_t> s(1000000);
        for (auto& x : s) x = pick(rng);
        return s;
    }();
    std::vector<void*> live(initial.size());
    for (auto _ : state) {
        // Every pass allocates all initial blocks again, since the previous pass ended by freeing
        // them.
        for (std::size_t i = 0; i < live.size(); ++i) {
            live[i] = A::allocate(initial[i]);
            static_cast<char*>(live[i])[0] = 1;
        }
        for (std::size_t i = 0; i < slots.size(); ++i) {
            void*& p = live[slots[i]];
            A::release(p);
            p = A::allocate(sizes[i]);
            static_cast<char*>(p)[0] = 1;
        }
        for (void* p : live) A::release(p);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * slots.size()));
}

// --- producer-consumer: blocks freed by the other thread ---------------------

// A single-producer single-consumer ring of block addresses.
class handoff_ring {
public:
    // Producer only: head_ is written by this thread alone, so a relaxed load is enough. The
    // acquire on tail_ makes the consumer's reads of the slots finished before it can be reused.
    // The release store publishes the slot before the new head. The counters only grow, and
    // unsigned subtraction keeps head minus tail correct even after they wrap.
    bool push(void* p) noexcept {
        const std::size_t h = head_.load(std::memory_order_relaxed);
        if (h - tail_.load(std::memory_order_acquire) == capacity) return false;
        slots_[h % capacity] = p;
        head_.store(h + 1, std::memory_order_release);
        return true;
    }
    // Consumer only: the acquire on head_ makes the producer's slot write visible, and the release
    // on tail_ hands the slot back. An empty ring returns nullptr.
    void* pop() noexcept {
        const std::size_t t = tail_.load(std::memory_order_relaxed);
        if (head_.load(std::memory_order_acquire) == t) return nullptr;
        void* p = slots_[t % capacity];
        tail_.store(t + 1, std::memory_order_release);
        return p;
    }

private:
    // Indices are head or tail modulo 1,024, so at most 1,024 blocks wait in a ring.
    static constexpr std::size_t capacity = 1024;
    // Head, tail and slots each start on their own 64-byte line, so the producer's and consumer's
    // writes do not contend for one cache line.
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) void* slots_[capacity]{};
};

// The total across all pairs per iteration: with 8 pairs each moves 125,000 blocks.
constexpr std::size_t handoff_blocks = 1000000;

// state.range(0) producer-consumer pairs, each with its own ring; the pairs
// share the million blocks between them.
template <typename A>
void producer_consumer(benchmark::State& state) {
    if (!usable<A>(state)) return;
    engage_threads();
    // Seed 5 fixes the million sizes; producer k uses only its own range of them.
    static const std::vector<std::size_t> sizes = log_uniform_sizes(handoff_blocks, 8, 512, 5);
    const auto pairs = static_cast<std::size_t>(state.range(0));
    // Range(1, 8) with multiplier 2 gives 1, 2, 4 or 8 pairs, all of which divide the million
    // evenly.
    const std::size_t per_pair = handoff_blocks / pairs;
    for (auto _ : state) {
        // Fresh rings each iteration, so every iteration starts with empty rings.
        std::vector<handoff_ring> rings(pairs);
        std::vector<std::thread> threads;
        // The timer starts before the threads are created, so thread start-up and joining are part
        // of the measured time.
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t k = 0; k < pairs; ++k) {
            handoff_ring& ring = rings[k];
            // The consumer frees exactly per_pair blocks and then stops; the ring reference stays
            // valid because rings outlives the join below.
            threads.emplace_back([&ring, per_pair] {
                for (std::size_t done = 0; done < per_pair;) {
                    if (void* p = ring.pop()) {
                        A::release(p);
                        ++done;
                    } else {
                        std::this_thread::yield();  // the machine may have fewer free cores than threads
                    }
                }
            });
            // Producer k allocates blocks first to first + per_pair - 1, touches each one and
            // retries with a yield while the ring is full.
            threads.emplace_back([&ring, per_pair, first = k * per_pair] {
                for (std::size_t i = first; i < first + per_pair; ++i) {
                    void* p = A::allocate(sizes[i]);
                    static_cast<char*>(p)[0] = 1;
                    while (!ring.push(p)) std::this_thread::yield();
                }
            });
        }
        // After the joins every block has been freed by its pair's consumer, so nothing is left
        // live between iterations.
        for (auto& t : threads) t.join();
        // With UseManualTime this wall time, from the first spawn to the last join, is the
        // iteration's time.
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    // Items are the blocks handed off: per_pair times pairs, a million per iteration.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * per_pair * pairs));
}

// --- 99th percentile latency of one allocation, 8 threads churning ----------

constexpr int latency_threads = 8;
// 8 threads of 100,000 samples give 800,000 samples per iteration; each plan has 200,000
// replacements, so the samples never run past them.
constexpr std::size_t latency_samples = 100000;

template <typename A>
void allocation_latency_p99(benchmark::State& state) {
    if (!usable<A>(state)) return;
    engage_threads();
    // Set on every iteration, so the counters report the percentiles of the last one.
    double p999 = 0;
    double p99 = 0;
    double p50 = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::uint32_t>> samples(latency_threads);
        std::vector<std::thread> pool;
        // ready acts as a start barrier: each thread first allocates its live blocks, then spins
        // until all eight have done so, so the timed allocations overlap.
        std::atomic<int> ready{0};
        for (int t = 0; t < latency_threads; ++t) {
            pool.emplace_back([t, &samples, &ready] {
                const churn_plan& plan = plan_for(t);
                std::vector<void*> live(churn_live);
                // The initial allocations are not timed.
                for (std::size_t i = 0; i < live.size(); ++i) live[i] = A::allocate(plan.initial[i]);
                std::vector<std::uint32_t>& mine = samples[static_cast<std::size_t>(t)];
                mine.resize(latency_samples);
                ready.fetch_add(1);
                while (ready.load() < latency_threads) std::this_thread::yield();
                for (std::size_t i = 0; i < latency_samples; ++i) {
                    // Only the allocation lies between the two clock reads; the free before it is
                    // not timed, and the clock's own cost is part of every sample.
                    void*& p = live[plan.slot[i]];
                    A::release(p);
                    const auto before = std::chrono::steady_clock::now();
                    p = A::allocate(plan.size[i]);
                    const auto after = std::chrono::steady_clock::now();
                    static_cast<char*>(p)[0] = 1;
                    // Each thread writes its own vector, so no sample is shared while the threads
                    // run.
                    mine[i] = static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count());
                }
                for (void* p : live) A::release(p);
            });
        }
        for (auto& th : pool) th.join();
        // The samples are merged only after all threads have joined.
        std::vector<std::uint32_t> all;
        for (const auto& s : samples) all.insert(all.end(), s.begin(), s.end());
        const auto at = [&all](double q) {
            // The index truncates q times (n - 1): for 800,000 samples, q = 0.99 gives 791,999 and
            // q = 0.5 gives 399,999.
            const auto k = static_cast<std::ptrdiff_t>(q * static_cast<double>(all.size() - 1));
            // nth_element puts the k-th smallest at k, whatever order the previous calls left;
            // each percentile therefore reads the correct rank.
            std::nth_element(all.begin(), all.begin() + k, all.end());
            return static_cast<double>(all[static_cast<std::size_t>(k)]);
        };
        p999 = at(0.999);
        p99 = at(0.99);
        p50 = at(0.50);
    }
    // Counters appear in the report next to the times.
    state.counters["p50_ns"] = p50;
    state.counters["p99_ns"] = p99;
    state.counters["p99.9_ns"] = p999;
}

// --- whole programs through LD_PRELOAD --------------------------------------

struct workload_result {
    double seconds = -1;  // negative: the program failed
    long peak_kib = 0;    // the largest resident size
    long kept_kib = 0;    // the resident size once every block was freed
};

// Runs the mixed workload program with `preload` (empty: none).
workload_result run_workload(const std::string& preload) {
    // Any inherited LD_PRELOAD is dropped, so the child runs with exactly the requested preload or
    // none.
    std::vector<std::string> env_strings;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0) env_strings.emplace_back(*e);
    }
    // An empty preload runs the child with the system's glibc malloc.
    if (!preload.empty()) env_strings.push_back("LD_PRELOAD=" + preload);
    std::vector<char*> envp;
    // envp points into env_strings, which must stay alive until posix_spawn has copied them.
    for (auto& s : env_strings) envp.push_back(s.data());
    envp.push_back(nullptr);
    // mkstemp replaces the Xs in place and creates the file; the child writes its peak and kept
    // sizes there.
    char sizes_path[] = "/tmp/heap-bench-resident-XXXXXX";
    const int sizes_fd = ::mkstemp(sizes_path);
    // A failed mkstemp returns seconds of -1, which mixed_program treats as a failed run.
    if (sizes_fd < 0) return {};
    ::close(sizes_fd);
    // The workload program's path is fixed when the benchmark is built.
    std::string program = TARVIK_HEAP_WORKLOAD_PATH;
    // The child gets the path of the sizes file as its only argument.
    char* argv[] = {program.data(), sizes_path, nullptr};
    workload_result result;
    // The measured time includes process creation, loading the preloaded library and exit.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    // A run counts only if the spawn succeeded, the wait returned this child and it exited
    // normally with status 0.
    if (::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) == 0 &&
        ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (std::FILE* f = std::fopen(sizes_path, "r")) {
            // seconds is set only when both sizes parse; otherwise the result stays marked as
            // failed.
            if (std::fscanf(f, "%ld %ld", &result.peak_kib, &result.kept_kib) == 2) result.seconds = seconds;
            std::fclose(f);
        }
    }
    ::unlink(sizes_path);
    // The temporary file has been removed on every path past its creation.
    return result;
}

// Each iteration runs the whole program once, and its wall time becomes the iteration time.
void mixed_program(benchmark::State& state, const std::string& preload) {
    workload_result last;
    for (auto _ : state) {
        last = run_workload(preload);
        // One failed run stops the benchmark and reports an error instead of timings.
        if (last.seconds < 0) {
            state.SkipWithError("the workload program failed");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    // The last run's sizes, converted from KiB to MiB.
    state.counters["peak_rss_MiB"] = static_cast<double>(last.peak_kib) / 1024;
    state.counters["kept_rss_MiB"] = static_cast<double>(last.kept_kib) / 1024;
}

}  // namespace

// Registers all three allocators for 1, 2, 4, 8 and 16 threads, reporting wall-clock time rather
// than CPU time.
#define THREADED(name, fn)             \
  BENCHMARK(fn<heap_allocator>)        \
      ->Name(name "/heap")             \
      ->ThreadRange(1, max_threads)    \
      ->UseRealTime()                  \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK(fn<glibc_allocator>)       \
      ->Name(name "/glibc")            \
      ->ThreadRange(1, max_threads)    \
      ->UseRealTime()                  \
      ->Unit(benchmark::kMillisecond); \
  BENCHMARK(fn<mimalloc_allocator>)    \
      ->Name(name "/mimalloc")         \
      ->ThreadRange(1, max_threads)    \
      ->UseRealTime()                  \
      ->Unit(benchmark::kMillisecond)

// Private churn at every thread count from 1 to 16.
THREADED("private_churn", private_churn);

// A single thread, measured after engage_threads has switched the front end on.
BENCHMARK(small_churn_engaged<heap_allocator>)
    ->Name("small_churn_engaged/heap")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(small_churn_engaged<glibc_allocator>)
    ->Name("small_churn_engaged/glibc")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(small_churn_engaged<mimalloc_allocator>)
    ->Name("small_churn_engaged/mimalloc")
    ->Unit(benchmark::kMillisecond);

// 1, 2, 4 or 8 pairs, that is 2 to 16 threads; the time comes from SetIterationTime.
BENCHMARK(producer_consumer<heap_allocator>)
    ->Name("producer_consumer/heap")
    ->ArgName("pairs")
    ->RangeMultiplier(2)
    ->Range(1, max_threads / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(producer_consumer<glibc_allocator>)
    ->Name("producer_consumer/glibc")
    ->ArgName("pairs")
    ->RangeMultiplier(2)
    ->Range(1, max_threads / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(producer_consumer<mimalloc_allocator>)
    ->Name("producer_consumer/mimalloc")
    ->ArgName("pairs")
    ->RangeMultiplier(2)
    ->Range(1, max_threads / 2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Three fixed iterations; the percentile counters come from the last.
BENCHMARK(allocation_latency_p99<heap_allocator>)
    ->Name("latency_8_threads/heap")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(allocation_latency_p99<glibc_allocator>)
    ->Name("latency_8_threads/glibc")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(allocation_latency_p99<mimalloc_allocator>)
    ->Name("latency_8_threads/mimalloc")
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// No preload: the child uses glibc's malloc.
BENCHMARK_CAPTURE(mixed_program, glibc, std::string())
    ->Name("mixed_8_threads_preloaded/glibc")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// The block allocator's preload library, whose path is fixed at build time.
BENCHMARK_CAPTURE(mixed_program, heap, std::string(TARVIK_HEAP_PRELOAD_PATH))
    ->Name("mixed_8_threads_preloaded/heap")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
// A bare library name, which the dynamic loader resolves through its search path.
BENCHMARK_CAPTURE(mixed_program, mimalloc, std::string("libmimalloc.so.2"))
    ->Name("mixed_8_threads_preloaded/mimalloc")
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
