// The debug library stops a pool deallocation that names another size than
// the allocation's, before the block lands on the wrong pool's free list,
// and a second deallocation of a block, before two later allocations hand
// out the same memory.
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

constexpr const char* not_allocated_report =
    "Assertion failed: pool resource: deallocate of a block that is not allocated \\(freed twice, or not "
    "from "
    "this resource\\)";

template <typename Pool>
void deallocate_twice(std::size_t bytes, bool other_block_between) {
    Pool pool;
    void* p = pool.allocate(bytes);
    void* q = pool.allocate(bytes);
    pool.deallocate(p, bytes);
    if (other_block_between) pool.deallocate(q, bytes);
    pool.deallocate(p, bytes);
}

TEST_F(PoolDebugCheck, SecondDeallocationEndsTheProcessWithItsReport) {
    struct Case {
        const char* name;
        void (*run)(std::size_t, bool);
    };
    const Case pools[] = {
        {"unsynchronized", &deallocate_twice<pmr::unsynchronized_pool_resource>},
        {"synchronized", &deallocate_twice<pmr::synchronized_pool_resource>},
    };
    for (const Case& pool : pools) {
        for (std::size_t bytes : {std::size_t{24}, std::size_t{4096}, std::size_t{100000}}) {
            for (bool between : {false, true}) {
                SCOPED_TRACE(::testing::Message() << pool.name << ", " << bytes << " bytes"
                                                  << (between ? ", another block freed between" : ""));
                EXPECT_DEATH(pool.run(bytes, between), not_allocated_report);
            }
        }
    }
}

// An address that no allocation of the resource returned, named with an
// oversized size.
TEST_F(PoolDebugCheck, ForeignOversizedBlockEndsTheProcessWithItsReport) {
    EXPECT_DEATH(
        {
            pmr::unsynchronized_pool_resource pool;
            void* p = pool.allocate(100000);
            alignas(16) static char elsewhere[64];
            pool.deallocate(elsewhere + 32, 100000);
            pool.deallocate(p, 100000);
        },
        not_allocated_report);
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
