// The lock pool's lists, waits and notifications, with real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "../src/lock_pool_layout.hpp"

namespace lp = tarvik::atomics::detail::lock_pool;
namespace platform = tarvik::atomics::detail::platform;

namespace {

// Each test uses its own entry so that the lists start empty.
struct EntryFixture : ::testing::Test {
    // The index doubles as a hash: entries are picked by its low eight bits, so every lock call
    // here with 0x42 lands on pool[0x42].
    static constexpr std::size_t index = 0x42;
    void* ls = nullptr;
    // A direct reference into the pool, so tests can read m_header and set free_memory on it.
    lp::lock_entry& entry = lp::pool[index];

    // A test that locks must unlock before it ends, because TearDown takes this entry's lock
    // again.
    void lock() { ls = lp::short_lock(index); }
    void unlock() { lp::unlock(ls); }
    lp::list_header* header() { return entry.m_header; }
    void expect_valid() {
        // check_list returns null for a consistent list and otherwise a text naming the broken
        // rule, which becomes the failure message.
        const char* broken = lp::check_list(entry);
        EXPECT_EQ(broken, nullptr) << broken;
    }
    void TearDown() override {
        // Leave the entry as a fresh process would have it.
        platform::fail_next_allocations(0);
        if (lp::list_header* h = entry.m_header) {
            // A non-zero size means some state still has references; the release below expects
            // none in use.
            ASSERT_EQ(h->size, 0u) << "a test left a wait state in use";
            // With the exit flag set, one allocate/free cycle releases the list.
            entry.free_memory = true;
            void* s = lp::short_lock(index);
            // The entry's own address is a key no test waits on; freeing that one state while
            // free_memory is set drops the whole list, kept states included.
            lp::free_wait_state(s, lp::allocate_wait_state(s, &entry));
            lp::unlock(s);
            entry.free_memory = false;
        }
        // The next test's first allocation then builds a new list at initial capacity.
        ASSERT_EQ(entry.m_header, nullptr);
    }
};

// Waits in a thread until `flag` leaves 0, through the pool's calling pattern.
void wait_while_zero(const std::atomic<int>& flag) {
    // wait returns with this lock held again, so the flag is re-read under the lock after every
    // wake, spurious or not.
    void* ls = lp::long_lock(EntryFixture::index);
    // This can be null when memory runs out; wait then yields instead of sleeping, and the loop
    // still ends once the flag changes.
    void* ws = lp::allocate_wait_state(ls, &flag);
    while (flag.load() == 0) lp::wait(ls, ws);
    lp::free_wait_state(ls, ws);
    lp::unlock(ls);
}

// How many threads are asleep on the wait state of `address`.
std::uint32_t holders(const volatile void* address) {
    void* ls = lp::short_lock(EntryFixture::index);
    // The lock handle is the entry itself, so its list can be read while the lock is held.
    auto* h = static_cast<lp::lock_entry*>(ls)->m_header;
    std::uint32_t n = 0;
    // Only the first size slots carry addresses; slots past size hold kept states with a null
    // address.
    for (std::uint32_t i = 0; h != nullptr && i < h->size; ++i) {
        // ref_count counts threads that allocated this state and have not freed it yet.
        if (lp::addresses(h)[i] == address) n = lp::states(h)[i]->ref_count;
    }
    lp::unlock(ls);
    return n;
}

// Polls every millisecond with no time limit: a count that is never reached hangs the test rather
// than failing it.
void wait_for_holders(const volatile void* address, std::uint32_t n) {
    while (holders(address) != n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void notify(const volatile void* address, bool all) {
    // Notifications take the same long lock the waiters use.
    void* ls = lp::long_lock(EntryFixture::index);
    all ? lp::notify_all(ls, address) : lp::notify_one(ls, address);
    lp::unlock(ls);
}

}  // namespace

TEST(LockPool, EntriesAreChosenByTheLowEightBitsAndFillACacheLine) {
    // One entry per 64-byte cache line, with the array starting on a line boundary.
    EXPECT_EQ(sizeof(lp::lock_entry), 64u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&lp::pool[0]) % 64, 0u);
    struct {
        std::size_t hash;
        std::size_t index;
    } cases[] = {{0x000, 0}, {0x100, 0}, {0x200, 0}, {0x1FF, 0xFF}, {0x12345, 0x45}, {~std::size_t{0}, 0xFF}};
    for (auto c : cases) {
        void* s = lp::short_lock(c.hash);
        EXPECT_EQ(s, &lp::pool[c.index]) << c.hash;
        lp::unlock(s);
        void* l = lp::long_lock(c.hash);
        // Both lock kinds return the same entry for a given hash.
        EXPECT_EQ(l, s) << c.hash;
        lp::unlock(l);
    }
}

TEST_F(EntryFixture, OneAddressSharesItsWaitStateUntilTheLastReferenceGoes) {
    int a = 0;
    lock();
    // The first allocation on an empty entry also creates the list.
    void* w1 = lp::allocate_wait_state(ls, &a);
    void* w2 = lp::allocate_wait_state(ls, &a);
    ASSERT_NE(w1, nullptr);
    // A second request for the same address gets the same state with its count raised to 2, not a
    // second slot.
    EXPECT_EQ(w1, w2);
    EXPECT_EQ(static_cast<lp::wait_state*>(w1)->ref_count, 2u);
    EXPECT_EQ(header()->capacity, lp::initial_capacity);
    lp::free_wait_state(ls, w1);
    // One reference remains, so the slot stays in use.
    EXPECT_EQ(header()->size, 1u);
    lp::free_wait_state(ls, w2);
    EXPECT_EQ(header()->size, 0u);
    // The state stays in its slot for reuse: the next address gets it back.
    int b = 0;
    // b takes the kept state instead of a new allocation.
    EXPECT_EQ(lp::allocate_wait_state(ls, &b), w1);
    lp::free_wait_state(ls, w1);
    expect_valid();
    unlock();
}

TEST_F(EntryFixture, AFifthAddressDoublesTheListAndKeepsTheFirstFour) {
    int a[5] = {};
    void* w[5] = {};
    lock();
    // Four addresses fill the initial list exactly.
    for (int i = 0; i < 4; ++i) w[i] = lp::allocate_wait_state(ls, &a[i]);
    EXPECT_EQ(header()->capacity, 4u);
    w[4] = lp::allocate_wait_state(ls, &a[4]);
    EXPECT_EQ(header()->capacity, 8u);
    EXPECT_EQ(header()->size, 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lp::addresses(header())[i], &a[i]);
        EXPECT_EQ(lp::states(header())[i], w[i]);
        // This call raises each count to 2, which is why each state is freed twice below.
        EXPECT_EQ(lp::allocate_wait_state(ls, &a[i]), w[i]) << "address " << i << " kept its state";
    }
    expect_valid();
    for (int i = 0; i < 5; ++i) {
        lp::free_wait_state(ls, w[i]);
        lp::free_wait_state(ls, w[i]);
        expect_valid();
    }
    EXPECT_EQ(header()->size, 0u);
    EXPECT_EQ(header()->capacity, 8u) << "the list never shrinks";
    unlock();
}

TEST_F(EntryFixture, RemovingAMiddleAddressMovesTheLastOneIntoItsSlot) {
    int a[3] = {};
    void* w[3];
    lock();
    for (int i = 0; i < 3; ++i) w[i] = lp::allocate_wait_state(ls, &a[i]);
    // Removing slot 1 of [a0, a1, a2] moves a2 into slot 1 and parks w1 in slot 2 with a null
    // address, so size drops to 2 with no gap.
    lp::free_wait_state(ls, w[1]);
    EXPECT_EQ(header()->size, 2u);
    EXPECT_EQ(lp::addresses(header())[1], &a[2]);
    EXPECT_EQ(lp::states(header())[1], w[2]);
    // Each state records its own slot, and the move updates it.
    EXPECT_EQ(static_cast<lp::wait_state*>(w[2])->index, 1u);
    EXPECT_EQ(lp::states(header())[2], w[1]) << "the freed state waits at the end for reuse";
    EXPECT_EQ(lp::addresses(header())[2], nullptr);
    expect_valid();
    lp::free_wait_state(ls, w[0]);
    lp::free_wait_state(ls, w[2]);
    expect_valid();
    unlock();
}

TEST_F(EntryFixture, AMovedAddressStillWakesItsOwnWaiter) {
    std::atomic<int> a{0}, b{0}, c{0};
    lock();
    void* wa = lp::allocate_wait_state(ls, &a);
    // a and b take slots 0 and 1.
    void* wb = lp::allocate_wait_state(ls, &b);
    unlock();
    std::thread waiter([&] { wait_while_zero(c); });  // c takes slot 2
    // Waits until the waiter has registered, so c sits in slot 2 before b is removed.
    wait_for_holders(&c, 1);
    lock();
    lp::free_wait_state(ls, wb);  // c moves into slot 1
    EXPECT_EQ(lp::addresses(header())[1], &c);
    unlock();
    // The flag changes before the notify, so the waiter's loop ends once it wakes.
    c.store(1);
    // The notify must find c by address in its new slot.
    notify(&c, false);
    waiter.join();
    lock();
    lp::free_wait_state(ls, wa);
    expect_valid();
    unlock();
}

TEST_F(EntryFixture, NotificationsReachOnlyTheWaitersOfTheirOwnAddress) {
    // Many addresses share one entry; each notified waiter must be the right one.
    constexpr int addresses = 6;
    std::atomic<int> flags[addresses] = {};
    std::atomic<int> finished[addresses] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < addresses; ++i) {
        for (int k = 0; k < 2; ++k) {
            // Two sleepers per address, twelve threads in all, every one on the same entry.
            threads.emplace_back([&, i] {
                wait_while_zero(flags[i]);
                finished[i].fetch_add(1);
            });
        }
    }
    // Every sleeper has registered before the first notify.
    for (int i = 0; i < addresses; ++i) wait_for_holders(&flags[i], 2);
    // Released from the last address down, so lower addresses still have both sleepers when a
    // higher one is notified.
    for (int i = addresses - 1; i >= 0; --i) {
        flags[i].store(1);
        // Even indices use notify_all; odd ones use notify_one twice.
        notify(&flags[i], i % 2 == 0);
        if (i % 2 == 1) {  // notify_one: wake the second sleeper on its own
            while (finished[i].load() == 0) std::this_thread::yield();
            notify(&flags[i], false);
        }
        while (finished[i].load() != 2) std::this_thread::yield();
        // Lower flags are still 0, so none of their sleepers may have finished.
        for (int j = 0; j < i; ++j) EXPECT_EQ(finished[j].load(), 0) << "address " << j << " woke early";
        // Both sleepers have freed their references, so the shared state is no longer counted.
        EXPECT_EQ(holders(&flags[i]), 0u);
    }
    for (auto& t : threads) t.join();
    lock();
    expect_valid();
    unlock();
}

TEST_F(EntryFixture, NotifyWithoutWaitersDoesNothing) {
    int a = 0;
    lock();
    // With no list on the entry, notifying finds nothing and creates no list.
    lp::notify_one(ls, &a);
    lp::notify_all(ls, &a);
    EXPECT_EQ(header(), nullptr);
    unlock();
}

TEST_F(EntryFixture, ExhaustedMemoryGivesANullStateThatWaitsByYielding) {
    int a = 0, b = 0;
    lock();
    // The next allocation fails, here the one that would create the list.
    platform::fail_next_allocations(1);
    EXPECT_EQ(lp::allocate_wait_state(ls, &a), nullptr) << "no list could be made";
    EXPECT_EQ(header(), nullptr);

    void* w[4];
    int more[4] = {};
    // With memory back, these four fill the initial list.
    for (int i = 0; i < 4; ++i) w[i] = lp::allocate_wait_state(ls, &more[i]);
    // Now the growth to eight slots fails; the list keeps its four slots and contents.
    platform::fail_next_allocations(1);
    EXPECT_EQ(lp::allocate_wait_state(ls, &b), nullptr) << "the list could not grow";
    EXPECT_EQ(header()->capacity, 4u);
    EXPECT_EQ(header()->size, 4u);
    expect_valid();

    // A null wait state: wait returns after one yield, still holding the lock;
    // free_wait_state ignores it.
    lp::wait(ls, nullptr);
    EXPECT_TRUE(platform::is_locked(entry.lock)) << "the lock is held again";
    lp::free_wait_state(ls, nullptr);
    for (void* s : w) lp::free_wait_state(ls, s);
    expect_valid();
    unlock();
}

TEST_F(EntryFixture, AFailedWaitStateRecordsNothing) {
    int a = 0;
    lock();
    void* w = lp::allocate_wait_state(ls, &a);  // makes the list
    // The freed state stays in slot 0 for reuse.
    lp::free_wait_state(ls, w);
    lp::lock_entry& e = entry;
    // Drop the kept state so the next address needs a new one.
    e.free_memory = true;
    // An allocate/free cycle with free_memory set releases the list, kept state and all.
    lp::free_wait_state(ls, lp::allocate_wait_state(ls, &a));
    e.free_memory = false;
    EXPECT_EQ(header(), nullptr);
    // A fresh list with one state in use and no kept state for b to take.
    void* first = lp::allocate_wait_state(ls, &a);
    int b = 0;
    // So the state allocation for b fails while the list already exists.
    platform::fail_next_allocations(1);
    EXPECT_EQ(lp::allocate_wait_state(ls, &b), nullptr);
    // The failed request leaves no slot behind.
    EXPECT_EQ(header()->size, 1u);
    expect_valid();
    lp::free_wait_state(ls, first);
    unlock();
}

TEST_F(EntryFixture, AfterExitAListIsFreedWhenItsLastWaiterLeaves) {
    int a = 0, b = 0;
    lock();
    void* wa = lp::allocate_wait_state(ls, &a);
    void* wb = lp::allocate_wait_state(ls, &b);
    // b's state stays allocated in its slot with a null address.
    lp::free_wait_state(ls, wb);  // one state kept for reuse
    unlock();
    entry.free_memory = true;  // what the exit routine sets
    lock();
    // The last in-use state leaving releases the list, the kept state included.
    lp::free_wait_state(ls, wa);
    EXPECT_EQ(header(), nullptr);
    unlock();
    // Cleared so TearDown and later tests see the normal mode.
    entry.free_memory = false;
}

TEST(LockPool, FencesCanBeCalled) {
    // Only checks that both fences can be called and return.
    lp::thread_fence();
    lp::signal_fence();
}

TEST_F(EntryFixture, TheListStaysValidUnderChurnFromManyThreads) {
    // Twelve addresses in one entry, taken and dropped in random order by
    // eight threads: growth, reuse and removal interleave; every step must
    // leave the list valid.
    constexpr int addresses = 12;
    int targets[addresses] = {};
    std::atomic<int> broken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            // A distinct fixed seed per thread: runs repeat, and threads follow different
            // sequences.
            unsigned seed = 2654435761u * (t + 1);
            // Up to three states per thread, so at most 24 references over the 12 addresses at
            // once.
            void* held[3] = {};
            for (int step = 0; step < 2000; ++step) {
                seed = seed * 1103515245u + 12345u;
                // seed >> 29 is 0 to 7, reduced to a slot from 0 to 2.
                int slot = static_cast<int>(seed >> 29) % 3;
                void* s = lp::short_lock(index);
                // Each step toggles a slot: frees what it holds, or takes a state for a random
                // address, possibly one this thread already holds, which raises its count.
                if (held[slot] != nullptr) {
                    lp::free_wait_state(s, held[slot]);
                    held[slot] = nullptr;
                } else {
                    held[slot] = lp::allocate_wait_state(s, &targets[(seed >> 16) % addresses]);
                }
                // Checked while the lock is still held; counted instead of asserted because this
                // runs off the test's main thread.
                if (lp::check_list(*static_cast<lp::lock_entry*>(s)) != nullptr) broken.fetch_add(1);
                lp::unlock(s);
            }
            void* s = lp::short_lock(index);
            // Slots left empty hold null, which free_wait_state ignores.
            for (void* w : held) lp::free_wait_state(s, w);
            lp::unlock(s);
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(broken.load(), 0);
    lock();
    expect_valid();
    // After every thread has left, the list must be empty but still allocated.
    EXPECT_EQ(header()->size, 0u);
    EXPECT_LE(header()->capacity, 16u) << "twelve addresses need at most 16 slots";
    unlock();
}
