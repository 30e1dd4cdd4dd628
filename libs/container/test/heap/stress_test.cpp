// Seeded random stress of the whole allocator: every operation mixed with
// every other, sizes from 0 to beyond the direct-mapping threshold, the heap
// walk after each step, block contents checked through written patterns and
// the allocated-bytes counter checked against the live blocks.
#include <cstring>
#include <random>
#include <vector>

#include "heap_test_support.hpp"

namespace {

using namespace heap_test;

// A block the stress holds: n is the count of pattern bytes written from p, which can be fewer
// than heap_size(p), and seed regenerates the pattern for checking.
struct block {
    void* p;
    std::size_t n;  // bytes carrying the pattern
    std::uint32_t seed;
};

// A chain from a batch allocation; the first word of each node is its link,
// so the pattern starts one word in.
struct batch {
    // Filled by one multialloc call and handed back whole to heap_multidealloc; nodes holds one
    // entry per link, with p at the node's start and n counting only the bytes after the link
    // word.
    tc::memchain chain;
    std::vector<block> nodes;
};

// Drives a seeded sequence of random operations on one heap, keeping every live block in live_ or
// batches_ so that each step can be followed by a heap walk and an accounting check against what
// is held.
class stress {
public:
    explicit stress(std::uint32_t seed) : rng_(seed) {}

    void run(int steps) {
        // Both totals are taken as baselines, so memory held before the run (by the framework or
        // earlier tests) drops out of every later comparison.
        counter_base_ = tc::heap_in_use_memory();
        walk_base_ = tarvik::container::detail::walk_heap().in_use_bytes;
        for (int step = 0; step < steps; ++step) {
            // Operations are chosen from 100 equally likely values: 30 go to malloc, and free gets
            // 22 plus the 7 left over at the end, so 29 in all.
            const int op = pick(0, 99);
            if (op < 30) {
                do_malloc();
            } else if (op < 52) {
                do_free();
            } else if (op < 57) {
                do_memalign();
            } else if (op < 65) {
                do_grow();
            } else if (op < 74) {
                do_command();
            } else if (op < 80) {
                do_shrink();
            } else if (op < 84) {
                do_nodes();
            } else if (op < 87) {
                do_arrays();
            } else if (op < 91) {
                do_batch_free();
            } else if (op < 93) {
                // Trims with a pad of either 0 or 64 KiB.
                tc::heap_trim(static_cast<std::size_t>(pick(0, 1)) * 65536);
            } else {
                do_free();
            }
            ASSERT_TRUE(heap_is_valid()) << "after step " << step << " (operation " << op << ")";
            // Wrapped so a fatal failure inside check_accounting also stops the run, not just the
            // helper.
            ASSERT_NO_FATAL_FAILURE(check_accounting()) << "after step " << step;
        }
        while (!live_.empty()) do_free();
        while (!batches_.empty()) do_batch_free();
        ASSERT_TRUE(heap_is_valid());
        // Only true if every chunk the run allocated has been returned.
        EXPECT_EQ(tc::heap_in_use_memory(), counter_base_);
    }

private:
    // Both bounds are inclusive.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // Log-uniform sizes from 0 to 1 MiB: mostly small, some above 256 KiB.
    std::size_t size() {
        // About one request in 31 is for zero bytes.
        if (pick(0, 30) == 0) return 0;
        const int bits = pick(0, 20);
        const std::size_t hi = std::size_t{1} << bits;
        // The width doubles with bits. For bits 0 the range is [0, 1]; for bits 20 it is [512 KiB,
        // 1 MiB].
        return std::uniform_int_distribution<std::size_t>(hi / 2, hi)(rng_);
    }

    void add(void* p, std::size_t n) {
        // A failed assertion leaves add early, and the block is then not tracked.
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(is_aligned_to(p, alignment));
        ASSERT_GE(tc::heap_size(p), n);
        const auto seed = static_cast<std::uint32_t>(rng_());
        fill_pattern(p, n, seed);
        live_.push_back({p, n, seed});
        live_bytes_ += n;
    }

    block take(std::size_t i) {
        block b = live_[i];
        // Swap-and-pop removal: the last entry moves into slot i, so indices past i are not stable
        // across a take.
        live_[i] = live_.back();
        live_.pop_back();
        live_bytes_ -= b.n;
        return b;
    }

    // Caps the pattern bytes held in live_ at 48 MiB; chains in batches_ are not counted.
    bool room() const { return live_bytes_ < (std::size_t{48} << 20); }

    void do_malloc() {
        // Once the cap is reached, malloc steps become frees, so the live set shrinks back below
        // it.
        if (!room()) return do_free();
        const std::size_t n = size();
        add(tc::heap_malloc(n), n);
    }

    void do_free() {
        if (live_.empty()) return;
        const block b = take(static_cast<std::size_t>(pick(0, static_cast<int>(live_.size()) - 1)));
        ASSERT_TRUE(check_pattern(b.p, b.n, b.seed));
        tc::heap_free(b.p);
    }

    void do_memalign() {
        // 48 and 100 are not powers of two. The check below expects rounding up, so 48 needs
        // 64-byte alignment and 100 needs 128.
        static constexpr std::size_t alignments[] = {4, 16, 32, 48, 64, 100, 256, 4096, 65536};
        const std::size_t a = alignments[pick(0, 8)];
        const std::size_t n = size();
        void* p = tc::heap_memalign(n, a);
        std::size_t want = 1;
        while (want < a) want <<= 1;
        ASSERT_TRUE(is_aligned_to(p, want)) << "alignment " << a;
        add(p, n);
    }

    void do_grow() {
        if (live_.empty()) return;
        block& b = live_[static_cast<std::size_t>(pick(0, static_cast<int>(live_.size()) - 1))];
        // Asks for at least 1 to 4096 bytes more than the pattern covers, and up to twice that.
        const std::size_t min = b.n + static_cast<std::size_t>(pick(1, 4096));
        std::size_t received = 0;
        // A zero result means the block was not grown; it stays as it was.
        if (tc::heap_grow(b.p, min, min * 2, &received) == 0) return;
        ASSERT_GE(received, min);
        ASSERT_EQ(received, tc::heap_size(b.p));
        ASSERT_TRUE(check_pattern(b.p, b.n, b.seed));
        live_bytes_ += received - b.n;
        b.n = received;
        // The pattern is rewritten over all the received bytes, since n now covers them.
        fill_pattern(b.p, b.n, b.seed);
    }

    // Growth in place both ways, else a new block, as a vector would use it.
    void do_command() {
        if (live_.empty() || !room()) return;
        static constexpr std::size_t objects[] = {1, 8, 12, 16, 24, 7};
        const std::size_t m = objects[pick(0, 5)];
        const std::size_t i = static_cast<std::size_t>(pick(0, static_cast<int>(live_.size()) - 1));
        block b = live_[i];
        // Always more than b.n and a multiple of m. For example, with b.n = 100, m = 12 and an
        // extra of 0, this is (8 + 1) * 12 = 108.
        const std::size_t limit = (b.n / m + 1 + static_cast<std::size_t>(pick(0, 64))) * m;
        const std::size_t preferred = limit + static_cast<std::size_t>(pick(0, 64)) * m;
        unsigned command = tc::command_grow_forward | tc::command_grow_backward;
        // Half the time a fresh block is allowed when neither in-place growth succeeds.
        if (pick(0, 1) == 0) command |= tc::command_new;
        std::size_t received = 0;
        const tc::command_ret r = tc::heap_allocation_command(command, m, limit, preferred, &received, b.p);
        if (r.block == nullptr) return;
        ASSERT_GE(received, limit);
        ASSERT_EQ(received, tc::heap_size(r.block));
        ASSERT_TRUE(is_aligned_to(r.block, alignment));
        // Nonzero means the same block grew, possibly downward; zero means r.block is new and the
        // old one must be freed here.
        if (r.expanded != 0) {
            // Backward growth moves the start; the old bytes stay where they were.
            const std::size_t moved =
                static_cast<std::size_t>(static_cast<char*>(b.p) - static_cast<char*>(r.block));
            ASSERT_EQ(moved % m, 0u) << "object size " << m;
            // The old and new ranges can overlap, so memmove is needed rather than memcpy.
            std::memmove(r.block, b.p, b.n);
            ASSERT_TRUE(check_pattern(r.block, b.n, b.seed));
        } else {
            ASSERT_TRUE(check_pattern(b.p, b.n, b.seed));
            std::memcpy(r.block, b.p, b.n);
            tc::heap_free(b.p);
        }
        // live_ has not changed since i was picked, so i still names b. add then tracks the block
        // with a new seed and pattern over all received bytes.
        take(i);
        add(r.block, received);
    }

    void do_shrink() {
        if (live_.empty()) return;
        block& b = live_[static_cast<std::size_t>(pick(0, static_cast<int>(live_.size()) - 1))];
        // Asks to shrink to between a quarter of the pattern and all of it.
        const std::size_t min = b.n / static_cast<std::size_t>(pick(1, 4));
        const int commit = pick(0, 1);
        const std::size_t before = tc::heap_size(b.p);
        std::size_t received = 0;
        const int ok = tc::heap_shrink(b.p, min, b.n, &received, commit);
        // A refused shrink must report the current size unchanged.
        if (ok == 0) {
            ASSERT_EQ(received, before);
            return;
        }
        ASSERT_GE(received, min);
        // With commit 0 the call only reports what it could give; the block keeps its size.
        if (commit == 0) {
            ASSERT_EQ(tc::heap_size(b.p), before);
            return;
        }
        ASSERT_EQ(tc::heap_size(b.p), received);
        // Only the pattern bytes still inside the block stay tracked.
        const std::size_t keep = received < b.n ? received : b.n;
        ASSERT_TRUE(check_pattern(b.p, keep, b.seed));
        live_bytes_ -= b.n - keep;
        b.n = keep;
    }

    void adopt_chain(batch& bt) {
        std::size_t count = 0;
        // The first word of each node links to the next; the pattern is written after it, so the
        // chain stays walkable for heap_multidealloc.
        for (void* node = bt.chain.first_node; node != nullptr; node = *static_cast<void**>(node)) {
            ASSERT_TRUE(is_aligned_to(node, alignment));
            const std::size_t n = tc::heap_size(node) - word;
            const auto seed = static_cast<std::uint32_t>(rng_());
            fill_pattern(static_cast<char*>(node) + word, n, seed);
            bt.nodes.push_back({node, n, seed});
            ++count;
        }
        ASSERT_EQ(count, bt.chain.node_count);
        // bt is moved from and must not be used after this.
        batches_.push_back(std::move(bt));
    }

    void do_nodes() {
        batch bt;
        tc::heap_make_chain(bt.chain);
        const std::size_t count = static_cast<std::size_t>(pick(1, 300));
        const std::size_t element = static_cast<std::size_t>(pick(1, 200));
        static constexpr std::size_t contiguity[] = {tc::multialloc_default_contiguous,
                                                     tc::multialloc_all_contiguous, 1, 7};
        const std::size_t c = contiguity[pick(0, 3)];
        const int ok = tc::heap_multialloc_nodes(count, element, c, &bt.chain);
        // Contiguity 7 with fewer than 7 nodes is expected to be refused, leaving the chain empty.
        if (c == 7 && count < 7) {
            ASSERT_EQ(ok, 0);
            return;
        }
        ASSERT_EQ(ok, 1);
        for (void* node = bt.chain.first_node; node != nullptr; node = *static_cast<void**>(node)) {
            ASSERT_GE(tc::heap_size(node), element);
        }
        adopt_chain(bt);
    }

    void do_arrays() {
        batch bt;
        tc::heap_make_chain(bt.chain);
        // From 1 to 20 arrays of 0 to 700 elements each. Even an empty array yields a node, so
        // there is one node per count, in order.
        std::vector<std::size_t> counts(static_cast<std::size_t>(pick(1, 20)));
        for (auto& c : counts) c = static_cast<std::size_t>(pick(0, 700));
        const std::size_t element = static_cast<std::size_t>(pick(1, 24));
        const std::size_t contiguity = pick(0, 1) == 0 ? tc::multialloc_default_contiguous : 64;
        ASSERT_EQ(tc::heap_multialloc_arrays(counts.size(), counts.data(), element, contiguity, &bt.chain),
                  1);
        std::size_t i = 0;
        for (void* node = bt.chain.first_node; node != nullptr; node = *static_cast<void**>(node), ++i) {
            ASSERT_GE(tc::heap_size(node), counts[i] * element);
        }
        ASSERT_EQ(i, counts.size());
        adopt_chain(bt);
    }

    void do_batch_free() {
        if (batches_.empty()) return;
        const std::size_t i = static_cast<std::size_t>(pick(0, static_cast<int>(batches_.size()) - 1));
        // Patterns are checked before the whole chain is freed. erase keeps the remaining batches
        // in their order.
        for (const block& b : batches_[i].nodes) {
            ASSERT_TRUE(check_pattern(static_cast<char*>(b.p) + word, b.n, b.seed));
        }
        tc::heap_multidealloc(&batches_[i].chain);
        batches_.erase(batches_.begin() + static_cast<std::ptrdiff_t>(i));
    }

    // The counter is the sum of the live chunks; the walk sees the same
    // chunks except the directly mapped ones, which live outside segments.
    void check_accounting() {
        std::size_t chunks = 0;
        std::size_t direct = 0;
        auto count = [&](void* p) {
            const std::size_t c = tc::heap_chunksize(p);
            chunks += c;
            // A chunk whose usable size is its size minus direct_overhead is counted as directly
            // mapped, and added back to the walk's total below.
            if (tc::heap_size(p) == c - direct_overhead) direct += c;
        };
        for (const block& b : live_) count(b.p);
        for (const batch& bt : batches_) {
            for (const block& b : bt.nodes) count(b.p);
        }
        ASSERT_EQ(tc::heap_in_use_memory() - counter_base_, chunks);
        ASSERT_EQ(tarvik::container::detail::walk_heap().in_use_bytes - walk_base_ + direct, chunks);
    }

    // Seeded in the constructor, so each seed replays the same operations on the same allocator.
    std::mt19937 rng_;
    std::vector<block> live_;
    std::vector<batch> batches_;
    std::size_t live_bytes_ = 0;
    std::size_t counter_base_ = 0;
    std::size_t walk_base_ = 0;
};

class HeapStress : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(HeapStress, EveryStepKeepsTheHeapValid) {
    stress s(GetParam());
    s.run(2500);
}

// Four seeds, each running 2500 steps with checks after every step.
INSTANTIATE_TEST_SUITE_P(Seeds, HeapStress, ::testing::Values(1u, 2u, 3u, 4u));

}  // namespace
