// Guarded stacks: their sizes and layout, contexts running on them, the
// pool's reuse, and (in a child program) overflows that fault instead of
// overwriting memory, reported by the execution monitor as stack overflows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <tarvik/context.hpp>

#include "guarded_child.hpp"

namespace ctx = tarvik::context;

namespace {

// The page size of every platform the collection runs on; the expected
// sizes below are stated for it.
constexpr std::size_t page = 4096;

struct sum_job {
    int n;
    long long result;
};

long long sum_down(int n) {  // needs about 64 bytes of stack per level
    volatile char pad[32];
    pad[0] = static_cast<char>(n);
    return n == 0 ? 0 : n + pad[0] * 0 + sum_down(n - 1);
}

void sum_entry(ctx::transfer t) {
    auto* job = static_cast<sum_job*>(t.data);
    job->result = sum_down(job->n);
    ctx::jump_fcontext(t.from, nullptr);
}

// Runs sum_down(n) on `stack` in a context and returns its result.
long long sum_on(ctx::stack_context const& stack, int n) {
    sum_job job{n, -1};
    ctx::jump_fcontext(ctx::make_fcontext(stack.sp, stack.size, &sum_entry), &job);
    return job.result;
}

TEST(GuardedStack, SizesAreWholePagesAboveTheGuard) {
    ASSERT_EQ(ctx::stack_traits::page_size(), page);
    std::size_t const guard = ctx::guarded_stack_allocator::guard_size();
    EXPECT_GE(guard, page);
    EXPECT_EQ(guard % page, 0u);
    struct row {
        std::size_t asked, usable;
    };
    for (row const r : {row{0, 4096}, row{1, 4096}, row{4096, 4096}, row{5000, 8192}, row{131072, 131072},
                        row{200000, 200704}}) {
        ctx::guarded_stack_allocator const allocator(r.asked);
        EXPECT_EQ(allocator.usable_size(), r.usable) << r.asked;
        ctx::stack_context stack = allocator.allocate();
        EXPECT_EQ(stack.size, r.usable + guard) << r.asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(stack.sp) % page, 0u);
        // Every usable byte is there to write, from the lowest to the top.
        char* const bottom = static_cast<char*>(stack.sp) - r.usable;
        std::memset(bottom, 0x5A, r.usable);
        EXPECT_EQ(bottom[0] + bottom[r.usable - 1], 2 * 0x5A);
        allocator.deallocate(stack);
        EXPECT_EQ(stack.sp, nullptr);
        EXPECT_EQ(stack.size, 0u);
    }
    EXPECT_EQ(ctx::guarded_stack_allocator().usable_size(), ctx::stack_traits::default_size());
}

TEST(GuardedStack, ContextsRunOnThem) {
    ctx::guarded_stack_allocator const allocator(64 * 1024);
    ctx::stack_context stack = allocator.allocate();
    EXPECT_EQ(sum_on(stack, 300), 300LL * 301 / 2);
    EXPECT_EQ(sum_on(stack, 10), 55);
    allocator.deallocate(stack);
    ctx::stack_context empty;
    allocator.deallocate(empty);  // nothing to unmap
    EXPECT_EQ(empty.sp, nullptr);
}

TEST(GuardedStackPool, ReturnedStacksAreHandedOutAgain) {
    ctx::guarded_stack_pool pool(16 * 1024);
    EXPECT_EQ(pool.usable_size(), 16u * 1024);
    EXPECT_EQ(pool.kept(), 0u);
    std::vector<ctx::stack_context> out(3);
    std::set<void*> tops;
    for (auto& s : out) {
        s = pool.allocate();
        EXPECT_EQ(s.size, 16 * 1024 + ctx::guarded_stack_allocator::guard_size());
        tops.insert(s.sp);
    }
    EXPECT_EQ(tops.size(), 3u);
    for (auto& s : out) {
        EXPECT_EQ(sum_on(s, 100), 5050);
        pool.deallocate(s);
        EXPECT_EQ(s.sp, nullptr);
    }
    EXPECT_EQ(pool.kept(), 3u);
    ctx::stack_context again = pool.allocate();
    EXPECT_EQ(tops.count(again.sp), 1u) << "a kept stack, not a new one";
    EXPECT_EQ(pool.kept(), 2u);
    EXPECT_EQ(sum_on(again, 100), 5050);
    pool.deallocate(again);
    EXPECT_EQ(pool.kept(), 3u);
}

TEST(GuardedStackPool, ThreadsShareOnePool) {
    ctx::guarded_stack_pool pool(16 * 1024);
    constexpr int threads = 4, rounds = 50;
    std::vector<std::thread> workers;
    std::vector<int> right(threads, 0);
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&pool, &right, t] {
            for (int i = 0; i < rounds; ++i) {
                ctx::stack_context a = pool.allocate(), b = pool.allocate();
                if (a.sp != b.sp && sum_on(a, i) == i * (i + 1) / 2 && sum_on(b, t) == t * (t + 1) / 2)
                    ++right[t];
                pool.deallocate(a);
                pool.deallocate(b);
            }
        });
    }
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t) EXPECT_EQ(right[t], rounds) << t;
    EXPECT_LE(pool.kept(), 2u * threads);
    EXPECT_GE(pool.kept(), 2u);
}

// An overflow under the execution monitor is reported as one, on every kind
// of guarded stack, and the monitored program goes on.
TEST(GuardedStackOverflow, TheMonitorReportsAStackOverflow) {
    guarded_child::result const r = guarded_child::run("monitored");
    ASSERT_TRUE(r.exited) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out_lines, (std::vector<std::string>{
                               "allocator, recursion: 225 stack overflow",
                               "smallest stack, 8 KiB frame: 225 stack overflow",
                               "pool, recursion: 225 stack overflow",
                               "pool, recursion: 225 stack overflow",
                               "pool keeps 1",
                               "thread stack, fine: returned 7",
                               "done",
                           }))
        << r.err;
}

// Without a monitor, touching the guard ends the process with the fault.
TEST(GuardedStackOverflow, TouchingTheGuardFaults) {
    guarded_child::result const r = guarded_child::run("unmonitored");
    EXPECT_TRUE(r.faulted) << "exit code " << r.exit_code << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("returned"), std::string::npos);
}

}  // namespace
