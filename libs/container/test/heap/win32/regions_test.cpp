// The Windows memory layer on the system's own regions: what it maps,
// reports and releases, and the system rules it relies on instead of a
// registry of its own (an allocation is released only from its base with
// size 0, and two allocations never merge into one region).
#include <windows.h>

#include <cerrno>

#include "../../../src/platform.hpp"
#include "../address_space.hpp"
#include "../heap_test_support.hpp"

namespace {

using heap_test::granularity;
namespace platform = tarvik::container::platform;

DWORD state_at(const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    if (::VirtualQuery(address, &region, sizeof region) != sizeof region) return 0;
    return region.State;
}

TEST(WindowsRegions, SystemReleasesOnlyFromTheBaseWithSizeZero) {
    char* r = static_cast<char*>(
        ::VirtualAlloc(nullptr, 2 * granularity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(::VirtualFree(r, 2 * granularity, MEM_RELEASE), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(::VirtualFree(r + granularity, 0, MEM_RELEASE), 0);
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(state_at(r), static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(state_at(r + granularity), static_cast<DWORD>(MEM_COMMIT));
    // The layer refuses the interior too, and releases the whole from the base.
    platform::region_info info{};
    EXPECT_EQ(platform::query_region(r + granularity, &info), ENOENT);
    EXPECT_EQ(platform::unmap_region(r + granularity), EINVAL);
    EXPECT_EQ(state_at(r + granularity), static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(platform::unmap_region(r), 0);
    EXPECT_EQ(state_at(r), static_cast<DWORD>(MEM_FREE));
    EXPECT_EQ(state_at(r + granularity), static_cast<DWORD>(MEM_FREE));
}

TEST(WindowsRegions, AdjacentAllocationsStayTwoRegions) {
    void* a = nullptr;
    ASSERT_EQ(platform::map_region(2 * granularity, false, &a), 0);
    char* above = static_cast<char*>(a) + 2 * granularity;
    void* b = ::VirtualAlloc(above, granularity, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (b == nullptr) {
        platform::unmap_region(a);
        GTEST_SKIP() << "the space above the region is taken";
    }
    ASSERT_EQ(b, above);
    platform::region_info info{};
    ASSERT_EQ(platform::query_region(a, &info), 0);
    EXPECT_EQ(info.base, a);
    EXPECT_EQ(info.size, 2 * granularity);  // the neighbour is not part of it
    EXPECT_TRUE(info.committed);
    ASSERT_EQ(platform::query_region(b, &info), 0);
    EXPECT_EQ(info.size, granularity);
    EXPECT_EQ(platform::unmap_region(a), 0);
    EXPECT_EQ(state_at(a), static_cast<DWORD>(MEM_FREE));
    EXPECT_EQ(state_at(b), static_cast<DWORD>(MEM_COMMIT));  // untouched
    EXPECT_EQ(platform::unmap_region(b), 0);
}

TEST(WindowsRegions, QueryReportsWhatTheAllocatorMustNotRelease) {
    // Reserved but not committed: reported, but as not committed, which the
    // allocator's release check refuses.
    void* reserved = heap_test::reserve_anywhere(granularity);
    ASSERT_NE(reserved, nullptr);
    platform::region_info info{};
    ASSERT_EQ(platform::query_region(reserved, &info), 0);
    EXPECT_FALSE(info.committed);
    heap_test::release_reservation(reserved, granularity);
    // Free space, and the program's own image, are no regions of the layer.
    EXPECT_EQ(platform::query_region(reserved, &info), ENOENT);
    EXPECT_EQ(platform::query_region(::GetModuleHandleW(nullptr), &info), ENOENT);
}

TEST(WindowsRegions, DirectRegionsComeFromTheTopOfTheAddressSpace) {
    void* low = nullptr;
    void* high = nullptr;
    ASSERT_EQ(platform::map_region(granularity, false, &low), 0);
    ASSERT_EQ(platform::map_region(granularity, true, &high), 0);
    EXPECT_GT(high, low);
    EXPECT_EQ(platform::unmap_region(low), 0);
    EXPECT_EQ(platform::unmap_region(high), 0);
}

TEST(WindowsPlatform, SystemFiguresTickAndSleep) {
    const platform::system_info info = platform::query_system_info();
    EXPECT_EQ(info.page_size, 4096u);
    EXPECT_EQ(info.granularity, granularity);
    const std::uint32_t before = platform::tick_count_ms();
    platform::sleep_ms(50);
    // The tick count moves in steps of up to about 16 ms.
    EXPECT_GE(static_cast<std::uint32_t>(platform::tick_count_ms() - before), 30u);
    EXPECT_FALSE(platform::process_is_single_threaded());
}

}  // namespace
