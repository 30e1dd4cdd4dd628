// The futex binding of the address-waiting functions.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <thread>

#include <tarvik/atomic/lock_pool.hpp>

#include "../wait_functions_support.hpp"

namespace ad = tarvik::atomics::detail;

TEST(WaitFunctions, FutexBindingFollowsTheCallingContract) {
    // Puts the lookup back to its state at load, so it runs afresh here.
    reset_wait_functions();
    ad::initialize_wait_functions();
    ASSERT_NE(ad::wait_on_address, nullptr);

    alignas(8) std::int32_t word[2] = {5, 0};
    std::int32_t other = 6, same = 5;
    // Stored 5 against expected 6: the call returns non-zero at once.
    EXPECT_NE(ad::wait_on_address(&word[0], &other, 4, 0xFFFFFFFF), 0) << "a different value returns at once";

    errno = 0;
    // Equal values sleep for the 10 ms limit, then return 0 with errno set to ETIMEDOUT.
    EXPECT_EQ(ad::wait_on_address(&word[0], &same, 4, 10), 0);
    EXPECT_EQ(errno, ETIMEDOUT);

    struct {
        void* address;
        unsigned long size;
    } unsupported[] = {
        {&word[0], 8}, {&word[0], 2}, {&word[0], 1}, {reinterpret_cast<char*>(&word[0]) + 1, 4}};
    for (auto c : unsupported) {
        errno = 0;
        EXPECT_EQ(ad::wait_on_address(c.address, &same, c.size, 0xFFFFFFFF), 0) << c.size;
        EXPECT_EQ(errno, EINVAL);
    }

    // A sleeper is woken by a wake on its address after the value changed.
    std::atomic<std::int32_t> value{0};
    std::thread sleeper([&] {
        std::int32_t seen = 0;
        while (value.load() == seen) ad::wait_on_address(&value, &seen, 4, 0xFFFFFFFF);
    });
    // Only a head start: the sleeper's loop rechecks the value, so a wake sent before it sleeps is
    // not lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    value.store(1);
    ad::wake_by_address_single(&value);
    sleeper.join();
    ad::wake_by_address_all(&value);  // nobody waits: harmless
}
