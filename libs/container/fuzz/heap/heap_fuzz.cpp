// Turns fuzz input into a sequence of allocator operations (allocate,
// aligned allocate, free, grow, backward growth, shrink, batches, trim) and
// runs the heap walk after each. Blocks carry written patterns that must
// survive every operation on other blocks.
#include <tarvik/container/heap.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

    while (in.size != 0) {
        const std::uint8_t op = in.next() % 9;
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
            const unsigned command = tc::command_grow_backward | tc::command_grow_forward |
                                     (in.next() % 2 ? tc::command_new : 0u);
            const tc::command_ret r = tc::heap_allocation_command(command, m, limit, preferred, &received, b.p);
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
            tc::heap_trim(std::size_t{in.next()} << 12);
        }
        check_heap();
    }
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
