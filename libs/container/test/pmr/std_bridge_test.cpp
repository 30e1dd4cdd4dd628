// The standard containers on our resources, and our resources on a standard
// upstream: contents survive growth and every byte goes back where it came from.
#include <tarvik/container/pmr.hpp>

#include <gtest/gtest.h>

#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

#include "recording_resource.hpp"

namespace {

namespace pmr = tarvik::container::pmr;
using pmr_test::recording_resource;

// Builds a vector, a long string and a map through `resource` and checks
// what they hold after many reallocations.
void exercise_std_containers(std::pmr::memory_resource* resource) {
    std::pmr::vector<int> numbers(resource);
    for (int i = 0; i < 5000; ++i) numbers.push_back(i * 3);
    std::pmr::string text(resource);
    for (int i = 0; i < 300; ++i) text += "abcdefghij";
    std::pmr::map<int, std::pmr::string> names(resource);
    for (int i = 0; i < 200; ++i) names.emplace(i, std::pmr::string(40, static_cast<char>('a' + i % 26)));

    for (int i = 0; i < 5000; ++i) ASSERT_EQ(numbers[static_cast<std::size_t>(i)], i * 3);
    ASSERT_EQ(text.size(), 3000u);
    EXPECT_EQ(std::string_view(text).substr(2990), "abcdefghij");
    ASSERT_EQ(names.size(), 200u);
    EXPECT_EQ(std::string_view(names.at(27)), std::string(40, 'b'));
    EXPECT_EQ(names.at(27).get_allocator().resource(), resource);
}

TEST(StdBridge, StandardContainersRunOnEachOfOurResources) {
    recording_resource upstream;
    {
        pmr::monotonic_buffer_resource monotonic(&upstream);
        pmr::unsynchronized_pool_resource unsynchronized(&upstream);
        pmr::synchronized_pool_resource synchronized(&upstream);
        pmr::memory_resource* ours[] = {pmr::new_delete_resource(), &monotonic, &unsynchronized,
                                        &synchronized};
        for (pmr::memory_resource* resource : ours) {
            pmr::std_facade facade(resource);
            EXPECT_EQ(facade.target(), resource);
            exercise_std_containers(&facade);
        }
        EXPECT_GT(upstream.allocations().size(), 0u);  // the three drew from upstream
    }
    EXPECT_EQ(upstream.live_blocks(), 0u);
    EXPECT_EQ(upstream.mismatches(), 0u);
}

TEST(StdBridge, OurPoolsDrawFromAStandardUpstream) {
    std::pmr::unsynchronized_pool_resource standard_pool;  // frees only on release
    pmr::std_upstream upstream(&standard_pool);
    EXPECT_EQ(upstream.target(), &standard_pool);

    pmr::unsynchronized_pool_resource pool(&upstream);
    std::vector<void*> blocks;
    for (std::size_t i = 1; i <= 2000; ++i) {
        auto* p = static_cast<unsigned char*>(pool.allocate(i % 5000 + 1));
        p[0] = static_cast<unsigned char>(i);
        blocks.push_back(p);
    }
    for (std::size_t i = 1; i <= 2000; ++i) {
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i - 1])[0], static_cast<unsigned char>(i));
        pool.deallocate(blocks[i - 1], i % 5000 + 1);
    }

    pmr::monotonic_buffer_resource arena(&upstream);
    pmr::std_facade facade(&arena);
    exercise_std_containers(&facade);  // both directions at once
}

TEST(StdBridge, EqualWhenTheirTargetsAre) {
    pmr::unsynchronized_pool_resource a;
    pmr::unsynchronized_pool_resource b;
    pmr::std_facade fa(&a), fa2(&a), fb(&b);
    EXPECT_TRUE(fa.is_equal(fa2));
    EXPECT_FALSE(fa.is_equal(fb));
    EXPECT_FALSE(fa.is_equal(*std::pmr::new_delete_resource()));

    pmr::std_upstream ua(std::pmr::new_delete_resource()), ua2(std::pmr::new_delete_resource());
    pmr::std_upstream un(std::pmr::null_memory_resource());
    EXPECT_TRUE(ua.is_equal(ua2));
    EXPECT_FALSE(ua.is_equal(un));
    EXPECT_FALSE(ua.is_equal(*pmr::new_delete_resource()));
}

TEST(StdBridge, FailuresPassThroughUnchanged) {
    pmr::std_facade facade(pmr::null_memory_resource());
    EXPECT_THROW((void)facade.allocate(8), std::bad_alloc);
    pmr::std_upstream upstream(std::pmr::null_memory_resource());
    EXPECT_THROW(upstream.allocate(8), std::bad_alloc);
    // Alignments beyond the guarantee pass through and are served.
    pmr::unsynchronized_pool_resource pool;
    pmr::std_facade pooled(&pool);
    void* p = pooled.allocate(64, 64);  // the pools serve it as an oversized block
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    pooled.deallocate(p, 64, 64);
    pmr::monotonic_buffer_resource arena;
    pmr::std_facade monotonic(&arena);
    void* q = monotonic.allocate(8, 4 * pmr::memory_resource::max_align);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % (4 * pmr::memory_resource::max_align), 0u);
    // An arena with nothing to draw from refuses through the facade.
    pmr::monotonic_buffer_resource empty(pmr::null_memory_resource());
    pmr::std_facade refusing(&empty);
    EXPECT_THROW((void)refusing.allocate(8, 64), std::bad_alloc);
}

}  // namespace
