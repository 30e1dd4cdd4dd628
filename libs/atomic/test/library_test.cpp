// The exported interface of libtarvik_atomic, used as a program would.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

#include <tarvik/atomic/lock_pool.hpp>

namespace lp = tarvik::atomics::detail::lock_pool;
namespace ad = tarvik::atomics::detail;

TEST(AtomicLibrary, WaitAndNotifyThroughThePoolHandOverValues) {
    std::atomic<int> value{0};
    const std::size_t hash = std::hash<const void*>{}(&value);
    constexpr int rounds = 200;
    // Two threads take turns: each waits for the other's value, then bumps it.
    auto player = [&](int parity) {
        for (int i = parity; i < rounds; i += 2) {
            void* ls = lp::long_lock(hash);
            void* ws = lp::allocate_wait_state(ls, &value);
            while (value.load() != i) lp::wait(ls, ws);
            lp::free_wait_state(ls, ws);
            value.store(i + 1);
            lp::notify_all(ls, &value);
            lp::unlock(ls);
        }
    };
    std::thread other(player, 1);
    player(0);
    other.join();
    EXPECT_EQ(value.load(), rounds);
}

TEST(AtomicLibrary, WaitFunctionsArePublishedOnce) {
    ad::initialize_wait_functions();
    EXPECT_TRUE(ad::wait_functions_ready());
    ASSERT_NE(ad::wait_on_address, nullptr);
    std::int32_t word = 1, other = 2;
    EXPECT_NE(ad::wait_on_address(&word, &other, sizeof word, 0xFFFFFFFF), 0);
}

// The typed names, as a program uses them: the entry chosen by the low 8 bits
// of the hash, and the hand-over of a value between two threads through a
// wait state.
TEST(AtomicLibrary, TheTypedNamesLockWaitAndNotify) {
    namespace tlp = tarvik::atomics::lock_pool;
    tlp::entry* e = tlp::lock(0x100);
    tlp::unlock(e);
    tlp::entry* same = tlp::lock(0x200);
    tlp::unlock(same);
    EXPECT_EQ(e, same);
    tlp::entry* next = tlp::lock(0x201);
    tlp::unlock(next);
    EXPECT_NE(e, next);

    int value = 0;  // guarded by its entry
    const std::size_t hash = std::hash<const void*>{}(&value);
    std::thread waiter([&] {
        tlp::entry* mine = tlp::lock(hash);
        tlp::wait_state* ws = tlp::allocate_wait_state(mine, &value);
        while (value == 0) tlp::wait(mine, ws);
        tlp::free_wait_state(mine, ws);
        value = 2;
        tlp::unlock(mine);
    });
    for (;;) {
        tlp::entry* mine = tlp::lock(hash);
        if (value != 0) {
            tlp::unlock(mine);
            break;
        }
        value = 1;
        tlp::notify_all(mine, &value);
        tlp::unlock(mine);
    }
    waiter.join();
    tlp::thread_fence();
    EXPECT_EQ(value, 2);
}

// The system's functions through the typed accessor: a wait whose value has
// already changed returns at once, one that times out returns 0.
TEST(AtomicLibrary, TheSystemWaitFunctionsComeTyped) {
    const tarvik::atomics::address_wait_functions f = tarvik::atomics::system_wait_functions();
    EXPECT_TRUE(ad::wait_functions_ready());
    ASSERT_NE(f.wait_on_address, nullptr);
    ASSERT_NE(f.wake_by_address_single, nullptr);
    ASSERT_NE(f.wake_by_address_all, nullptr);
    std::int32_t word = 1, changed = 2, same = 1;
    EXPECT_NE(f.wait_on_address(&word, &changed, sizeof word, 0xFFFFFFFF), 0);
    EXPECT_EQ(f.wait_on_address(&word, &same, sizeof word, 10), 0);
    f.wake_by_address_all(&word);  // nobody waits: nothing happens
}
