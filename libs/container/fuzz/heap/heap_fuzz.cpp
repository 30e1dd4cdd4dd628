// Turns fuzz input into a sequence of allocator operations (allocate,
// aligned allocate, free, grow, backward growth, shrink, batches, trim,
// handing a block to a second thread, changing an allocator option) and runs
// the heap walk after each.
// Blocks carry written patterns that must survive every operation on other
// blocks. The second thread frees what it is handed and churns small blocks
// of its own meanwhile, so the per-thread caches and cross-thread frees run
// under the fuzzer too. Options (direct-mapping and trim thresholds,
// granularity, the rising threshold, the medium cache's budget, the thread
// caches) change while blocks are live, and the trim pad spans every scale;
// each input starts from the default options.
#include <tarvik/container/heap.hpp>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../../src/heap/heap_walk.hpp"

namespace tc = tarvik::container;

namespace {

struct byte_reader {
    const std::uint8_t* data;
    std::size_t size;
    std::uint8_t next() { return size == 0 ? 0 : (--size, *data++); }
    std::size_t next_size() {
        // Mostly small, sometimes up to 1 MiB and beyond the direct threshold.
        const unsigned bits = next() % 21;
        return (std::size_t{1} << bits) + (std::size_t{next()} << (bits > 8 ? bits - 8 : 0)) / 2;
    }
};

struct block {
    void* p;
    std::size_t n;
    std::uint8_t tag;
};

void fill(const block& b) { std::memset(b.p, b.tag, b.n); }
void check(const block& b) {
    const auto* bytes = static_cast<const std::uint8_t*>(b.p);
    for (std::size_t i = 0; i < b.n; ++i) {
        if (bytes[i] != b.tag) {
            std::fprintf(stderr, "block %p lost its contents at byte %zu\n", b.p, i);
            std::abort();
        }
    }
}

void check_heap() {
    const auto report = tarvik::container::detail::walk_heap();
    if (!report.ok()) {
        std::fprintf(stderr, "heap walk: %s\n", report.problem.c_str());
        std::abort();
    }
}

// The second thread: checks and frees the blocks it is handed; between
// them it allocates, fills, checks and frees small blocks of its own.
class peer_thread {
public:
    peer_thread() : thread_([this] { run(); }) {}
    ~peer_thread() {
        {
            std::lock_guard<std::mutex> hold(lock_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    void hand_over(const block& b) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            queue_.push_back(b);
        }
        wake_.notify_one();
    }
    // Returns once the thread has freed everything handed over and waits
    // for more: options are changed only while no other thread is inside
    // the allocator, as heap_mallopt asks.
    void wait_idle() {
        std::unique_lock<std::mutex> hold(lock_);
        idle_.wait(hold, [this] { return queue_.empty() && !busy_; });
    }

private:
    void run() {
        std::vector<block> own;
        std::uint8_t tag = 0x80;
        for (unsigned turn = 0;; ++turn) {
            block b{};
            {
                std::unique_lock<std::mutex> hold(lock_);
                busy_ = false;
                idle_.notify_all();
                wake_.wait(hold, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) break;
                b = queue_.front();
                queue_.pop_front();
                busy_ = true;
            }
            check(b);
            tc::heap_free(b.p);
            if (own.size() < 16) {
                block mine{tc::heap_malloc(8 + turn % 200), 8 + turn % 200, tag++};
                if (mine.p != nullptr) {
                    fill(mine);
                    own.push_back(mine);
                }
            } else {
                check(own[turn % own.size()]);
                tc::heap_free(own[turn % own.size()].p);
                own[turn % own.size()] = own.back();
                own.pop_back();
            }
        }
        for (const block& b : own) {
            check(b);
            tc::heap_free(b.p);
        }
    }

    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<block> queue_;
    bool stop_ = false;
    bool busy_ = true;  // until the thread first waits
    std::thread thread_;
};

// Each option's telling values (its minimum, small values, the defaults,
// its maximum), or, one time in four, any 32-bit value from the input.
void set_option(byte_reader& in) {
    struct row {
        int parameter;
        int values[8];
    };
    static constexpr row rows[] = {
        {tc::option_direct_threshold, {0, 1, 4096, 8192, 16384, 65536, 0x40000, -1}},
        {tc::option_trim_threshold, {0, 1, 4096, 0x10000, 0x200000, 0x1000000, -1, 64}},
        {tc::option_granularity, {4096, 8192, 0x10000, 0x20000, 0x100000, 0x1000000, 0x40000000, INT32_MIN}},
        {tc::option_rising_direct_threshold, {0, 1, 0, 1, 0, 1, 0, 1}},
        {tc::option_medium_cache_bytes, {0, 1, 2048, 0x10000, 0x40000, 1 << 20, 1 << 24, -1}},
        {tc::option_thread_caches, {1, 0, 1, 1, 1, 1, 1, 1}},
    };
    const row& r = rows[in.next() % (sizeof rows / sizeof rows[0])];
    const std::uint8_t pick = in.next();
    int value = r.values[pick % 8];
    if (pick >= 192) {
        std::uint32_t raw = 0;
        for (int k = 0; k < 4; ++k) raw = raw << 8 | in.next();
        std::memcpy(&value, &raw, sizeof value);
    }
    tc::heap_mallopt(r.parameter, value);
}

// The options every input starts from.
void default_options() {
    tc::heap_mallopt(tc::option_direct_threshold, 0x40000);
    tc::heap_mallopt(tc::option_trim_threshold, 0x200000);
    tc::heap_mallopt(tc::option_granularity, 0x10000);
    tc::heap_mallopt(tc::option_rising_direct_threshold, 0);
    tc::heap_mallopt(tc::option_medium_cache_bytes, 0);
    tc::heap_mallopt(tc::option_thread_caches, 1);
}

// A trim pad at every scale: bytes, pages, megabytes, and the largest
// sizes, where the pad alone exceeds any heap.
std::size_t trim_pad(byte_reader& in) {
    const std::size_t v = in.next();
    switch (in.next() % 4) {
        case 0:
            return v;
        case 1:
            return v << 12;
        case 2:
            return v << 20;
        default:
            return ~std::size_t{0} - (v << 4);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    byte_reader in{data, size};
    std::vector<block> live;
    std::uint8_t tag = 1;
    constexpr std::size_t max_live_bytes = std::size_t{64} << 20;
    std::size_t live_bytes = 0;
    auto add = [&](void* p, std::size_t n) {
        if (p == nullptr) return;
        block b{p, n, tag++};
        fill(b);
        live.push_back(b);
        live_bytes += n;
    };
    auto pick = [&]() -> std::size_t { return in.next() % live.size(); };
    auto remove = [&](std::size_t i) {
        live_bytes -= live[i].n;
        live[i] = live.back();
        live.pop_back();
    };

    default_options();
    auto peer = std::make_unique<peer_thread>();
    while (in.size != 0) {
        const std::uint8_t op = in.next() % 11;
        if (op == 0 && live_bytes < max_live_bytes) {
            const std::size_t n = in.next_size();
            add(tc::heap_malloc(n), n);
        } else if (op == 1 && live_bytes < max_live_bytes) {
            const std::size_t n = in.next_size();
            add(tc::heap_memalign(n, std::size_t{1} << (in.next() % 17)), n);
        } else if (op == 2 && !live.empty()) {
            const std::size_t i = pick();
            check(live[i]);
            tc::heap_free(live[i].p);
            remove(i);
        } else if (op == 3 && !live.empty()) {
            block& b = live[pick()];
            std::size_t received = 0;
            const std::size_t min = b.n + in.next_size();
            if (tc::heap_grow(b.p, min, min + in.next_size(), &received) != 0) {
                check(b);
                live_bytes += received - b.n;
                b.n = received;
                fill(b);
            }
        } else if (op == 4 && !live.empty()) {
            const std::size_t i = pick();
            const block b = live[i];
            const std::size_t m = 1 + in.next() % 24;
            const std::size_t limit = (b.n / m + 1 + in.next() % 32) * m;
            const std::size_t preferred = limit + (in.next() % 32) * m;
            std::size_t received = 0;
            const unsigned command =
                tc::command_grow_backward | tc::command_grow_forward | (in.next() % 2 ? tc::command_new : 0u);
            const tc::command_ret r =
                tc::heap_allocation_command(command, m, limit, preferred, &received, b.p);
            if (r.block != nullptr) {
                if (r.expanded != 0) {
                    std::memmove(r.block, b.p, b.n);
                } else {
                    check(b);
                    std::memcpy(r.block, b.p, b.n);
                    tc::heap_free(b.p);
                }
                remove(i);
                block nb{r.block, b.n, b.tag};
                check(nb);
                add(r.block, received);
            }
        } else if (op == 5 && !live.empty()) {
            block& b = live[pick()];
            std::size_t received = 0;
            if (tc::heap_shrink(b.p, b.n / (1 + in.next() % 4), b.n, &received, 1) != 0 && received < b.n) {
                live_bytes -= b.n - received;
                b.n = received;
            }
            check(b);
        } else if (op == 6) {
            tc::memchain chain;
            tc::heap_make_chain(chain);
            const std::size_t count = 1 + in.next();
            const std::size_t element = 1 + in.next();
            const std::size_t contiguity = in.next() % 4;
            if (tc::heap_multialloc_nodes(count, element, contiguity, &chain) != 0) {
                check_heap();
                tc::heap_multidealloc(&chain);
            }
        } else if (op == 7) {
            tc::memchain chain;
            tc::heap_make_chain(chain);
            std::size_t counts[8];
            const std::size_t n = 1 + in.next() % 8;
            for (std::size_t k = 0; k < n; ++k) counts[k] = in.next() * (1 + in.next() % 16);
            if (tc::heap_multialloc_arrays(n, counts, 1 + in.next() % 16, 0, &chain) != 0) {
                check_heap();
                tc::heap_multidealloc(&chain);
            }
        } else if (op == 8) {
            tc::heap_trim(trim_pad(in));
        } else if (op == 9 && !live.empty()) {
            const std::size_t i = pick();
            peer->hand_over(live[i]);
            remove(i);
        } else if (op == 10) {
            peer->wait_idle();
            set_option(in);
        }
        check_heap();
    }
    peer.reset();  // its cache goes back to the heap as it ends
    for (const block& b : live) {
        check(b);
        tc::heap_free(b.p);
    }
    check_heap();
    if (tc::heap_all_deallocated() != 1) {
        std::fprintf(stderr, "%zu bytes still counted as allocated\n", tc::heap_in_use_memory());
        std::abort();
    }
    return 0;
}
