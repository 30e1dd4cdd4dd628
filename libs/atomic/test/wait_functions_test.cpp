// The one-time lookup of the address-waiting functions.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "../src/platform.hpp"
#include "wait_functions_support.hpp"

namespace ad = tarvik::atomics::detail;

namespace {

void initialize_from_threads(int count) {
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([] {
            // All threads race on the once flag; each must find the pointers ready when its own
            // call returns.
            ad::initialize_wait_functions();
            EXPECT_TRUE(ad::wait_functions_ready());
        });
    for (auto& t : threads) t.join();
}

}  // namespace

TEST(WaitFunctions, ConcurrentInitialisationPublishesAllThreeOnce) {
    reset_wait_functions();
    initialize_from_threads(8);
    // 0 marks the lookup done; reset_wait_functions left it at 2.
    EXPECT_EQ(ad::wait_functions_once_flag.m_flag, 0);
    EXPECT_NE(ad::wait_on_address, nullptr);
    EXPECT_NE(ad::wake_by_address_single, nullptr);
    EXPECT_NE(ad::wake_by_address_all, nullptr);
    // With the flag at 0 the lookup does not run again.
    ad::initialize_wait_functions();  // done: returns at once
}

TEST(WaitFunctions, WithoutSystemFunctionsThePointersStayNullAndTheFlagReachesZero) {
    reset_wait_functions();
    // Makes the lookup find no system functions.
    ad::platform::hide_address_wait_functions(true);
    initialize_from_threads(4);
    // Restored at once, so only this lookup sees them hidden.
    ad::platform::hide_address_wait_functions(false);
    // The lookup still completes with the flag at 0, leaving every pointer null.
    EXPECT_EQ(ad::wait_functions_once_flag.m_flag, 0);
    EXPECT_EQ(ad::wait_on_address, nullptr);
    EXPECT_EQ(ad::wake_by_address_single, nullptr);
    EXPECT_EQ(ad::wake_by_address_all, nullptr);
}
