// The lock's semaphore pair on Windows semaphores: the count limit and the
// all-or-nothing wait of a writer.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "../../src/win32/semaphore_pair.hpp"

namespace platform = tarvik::type_erasure::detail::platform;
using platform::semaphore;

namespace {

// The largest count each semaphore of the pair is created with.
constexpr std::uint32_t maximum_count = 0x7FFFFFFF;

// SetUp creates a pair for each test. If creation fails, the pair stays null, and
// `close_semaphores` returns at once on null.
struct PairFixture : ::testing::Test {
    platform::semaphore_pair* pair = nullptr;
    void SetUp() override { ASSERT_EQ(platform::create_semaphores(&pair), 0); }
    void TearDown() override { platform::close_semaphores(pair); }

    // Takes one unit without sleeping; false when there is none.
    bool try_take(semaphore which) {
        // A timeout of zero returns at once; WAIT_OBJECT_0 means a unit was taken.
        return WaitForSingleObject(pair->handles[static_cast<int>(which)], 0) == WAIT_OBJECT_0;
    }
};

}  // namespace

// After maximum_count − 1 units, adding 2 would pass the maximum, so that release fails and the
// count stays. Adding 1 then reaches the maximum exactly, and the next 1 fails.
TEST_F(PairFixture, AReleasePastTheMaximumFailsWithTooManyPostsAndChangesNothing) {
    EXPECT_EQ(platform::release_semaphore(pair, semaphore::wake, maximum_count - 1), 0);
    EXPECT_EQ(platform::release_semaphore(pair, semaphore::wake, 2), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(platform::release_semaphore(pair, semaphore::wake, 1), 0) << "the failed release added nothing";
    EXPECT_EQ(platform::release_semaphore(pair, semaphore::wake, 1), ERROR_TOO_MANY_POSTS);
    EXPECT_EQ(platform::release_semaphore(pair, semaphore::writer, 1), 0)
        << "the other semaphore has its own count";
}

TEST_F(PairFixture, AWaitForBothTakesNeitherUnitUntilBothAreThere) {
    ASSERT_EQ(platform::release_semaphore(pair, semaphore::wake, 1), 0);
    std::atomic<bool> passed{false};
    std::thread writer([&] {
        platform::wait_both_semaphores(pair);
        passed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(passed.load());
    // Taking the wake unit here leaves the wake count at 0 for the next step.
    EXPECT_TRUE(try_take(semaphore::wake)) << "the waiting writer left the wake unit alone";

    ASSERT_EQ(platform::release_semaphore(pair, semaphore::writer, 1), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The writer unit is there but the wake count is 0, so the wait-for-both still takes nothing.
    EXPECT_FALSE(passed.load()) << "a writer unit alone does not let it through";
    ASSERT_EQ(platform::release_semaphore(pair, semaphore::wake, 1), 0);
    writer.join();
    EXPECT_TRUE(passed.load());
    // The writer took one unit of each, which leaves both counts at 0.
    EXPECT_FALSE(try_take(semaphore::wake));
    EXPECT_FALSE(try_take(semaphore::writer));
}

TEST_F(PairFixture, ASingleWaitTakesOneUnitOfItsOwnSemaphore) {
    // Of two units, the wait takes one and exactly one remains; the writer semaphore is never
    // touched.
    ASSERT_EQ(platform::release_semaphore(pair, semaphore::wake, 2), 0);
    platform::wait_semaphore(pair, semaphore::wake);
    EXPECT_TRUE(try_take(semaphore::wake));
    EXPECT_FALSE(try_take(semaphore::wake));
    EXPECT_FALSE(try_take(semaphore::writer));
}
