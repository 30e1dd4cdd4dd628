// The address-waiting pointers bound to the system's own functions: found in
// the already loaded synchronisation module, and waiting and waking for real.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <tarvik/atomic/lock_pool.hpp>

#include "../wait_functions_support.hpp"

namespace ad = tarvik::atomics::detail;

namespace {

constexpr unsigned long no_time_limit = INFINITE;

// Runs the lookup afresh; a test calls it through ASSERT_NO_FATAL_FAILURE so
// that a failed lookup ends the test before a null pointer is called.
void bind() {
    reset_wait_functions();
    ad::initialize_wait_functions();
    ASSERT_TRUE(ad::wait_functions_ready());
    ASSERT_NE(ad::wait_on_address, nullptr);
    ASSERT_NE(ad::wake_by_address_single, nullptr);
    ASSERT_NE(ad::wake_by_address_all, nullptr);
}

// Long enough that only a lost wake makes a sleeper wait this long.
constexpr unsigned long lost_wake_limit_ms = 10000;

void* exported(const char* name) {
    HMODULE module = GetModuleHandleW(L"api-ms-win-core-synch-l1-2-0.dll");
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

}  // namespace

TEST(WaitOnAddress, ThePointersAreTheExportsOfTheSynchronisationModule) {
    ASSERT_NO_FATAL_FAILURE(bind());
    EXPECT_EQ(reinterpret_cast<void*>(ad::wait_on_address), exported("WaitOnAddress"));
    EXPECT_EQ(reinterpret_cast<void*>(ad::wake_by_address_single), exported("WakeByAddressSingle"));
    EXPECT_EQ(reinterpret_cast<void*>(ad::wake_by_address_all), exported("WakeByAddressAll"));
}

TEST(WaitOnAddress, ADifferentValueReturnsAtOnceAndAnEqualOneTimesOut) {
    ASSERT_NO_FATAL_FAILURE(bind());
    // Every width the system waits on, through the library's pointer: the
    // calling convention and the size argument must match the system's.
    std::uint8_t b = 1, b_other = 2;
    std::uint16_t h = 1, h_other = 2;
    std::uint32_t w = 1, w_other = 2;
    std::uint64_t d = 0x100000001ull, d_other = 1;  // equal low half: all 8 bytes compare
    struct {
        volatile void* address;
        void* different;
        void* same;
        unsigned size;
    } cases[] = {{&b, &b_other, &b, 1}, {&h, &h_other, &h, 2}, {&w, &w_other, &w, 4}, {&d, &d_other, &d, 8}};
    for (auto& c : cases) {
        EXPECT_NE(ad::wait_on_address(c.address, c.different, c.size, no_time_limit), 0) << c.size;
        SetLastError(0);
        EXPECT_EQ(ad::wait_on_address(c.address, c.same, c.size, 5), 0) << c.size;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT)) << c.size;
    }
}

TEST(WaitOnAddress, ASleeperIsWokenByASingleWakeOnItsAddress) {
    ASSERT_NO_FATAL_FAILURE(bind());
    std::atomic<std::uint32_t> value{0};
    std::atomic<bool> asleep{false};
    bool timed_out = false;
    std::uint32_t seen_at_wake = 0;
    std::thread sleeper([&] {
        std::uint32_t seen = 0;
        asleep = true;
        // A bounded wait, so that a lost wake fails the test instead of
        // hanging it.
        while (value.load() == seen && !timed_out)
            timed_out = ad::wait_on_address(&value, &seen, sizeof seen, lost_wake_limit_ms) == 0;
        seen_at_wake = value.load();
    });
    while (!asleep) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    value.store(1);
    ad::wake_by_address_single(&value);
    sleeper.join();
    EXPECT_FALSE(timed_out) << "the wake did not reach the sleeper";
    EXPECT_EQ(seen_at_wake, 1u);
}

TEST(WaitOnAddress, AWakeAllReleasesEverySleeperAndSparesOtherAddresses) {
    ASSERT_NO_FATAL_FAILURE(bind());
    std::atomic<std::uint32_t> value{0}, other{0};
    std::atomic<int> woken{0}, other_woken{0};
    constexpr int sleepers = 4;
    auto sleep_on = [](std::atomic<std::uint32_t>& v, std::atomic<int>& count) {
        std::uint32_t seen = 0;
        while (v.load() == seen) ad::wait_on_address(&v, &seen, sizeof seen, no_time_limit);
        ++count;
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < sleepers; ++i) threads.emplace_back(sleep_on, std::ref(value), std::ref(woken));
    std::thread bystander(sleep_on, std::ref(other), std::ref(other_woken));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    value.store(1);
    ad::wake_by_address_all(&value);
    for (auto& t : threads) t.join();
    EXPECT_EQ(woken.load(), sleepers);
    EXPECT_EQ(other_woken.load(), 0) << "a wake on one address leaves another's sleepers alone";
    other.store(1);
    ad::wake_by_address_all(&other);
    bystander.join();
}
