// The debug library stops a pool deallocation that names another size than
// the allocation's, before the block lands on the wrong pool's free list.
#include <tarvik/container/pmr.hpp>

#include <gtest/gtest.h>

namespace {

namespace pmr = tarvik::container::pmr;

constexpr const char* wrong_size_report =
    "Assertion failed: pool resource: deallocate with a size or alignment other than the allocation's";

class PoolDebugCheck : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PoolDebugCheck, WrongSizeEndsTheProcessWithItsReport) {
    struct Case {
        const char* name;
        std::size_t allocated;
        std::size_t claimed;
    };
    const Case cases[] = {
        {"small block given back as a large one", 24, 4000},
        {"large block given back as a small one", 4000, 24},
        {"pooled block given back as an oversized one", 24, 100000},
        {"oversized block given back as a pooled one", 100000, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(
            {
                pmr::unsynchronized_pool_resource pool;
                void* p = pool.allocate(c.allocated);
                pool.deallocate(p, c.claimed);
            },
            wrong_size_report);
    }
}

TEST_F(PoolDebugCheck, MatchingDeallocationsPass) {
    // Sizes that share a pool are interchangeable; only the pool matters.
    pmr::synchronized_pool_resource pool;
    void* a = pool.allocate(20);
    void* b = pool.allocate(100000);
    void* c = pool.allocate(4096);
    pool.deallocate(a, 24);
    pool.deallocate(b, 100000);
    pool.deallocate(c, 4096);
    SUCCEED();
}

}  // namespace
