// Reading the TARVIK_MALLOC settings: what each well-formed text applies, in
// order, and the first problem of a malformed one, which applies nothing.
#include <tarvik/container/heap/parameters.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../src/malloc/settings.hpp"

namespace {

namespace tc = tarvik::container;
namespace settings = tarvik::container::malloc_settings;

// read_all records this number as the parameter of every stats_at_exit setting, so the tables can
// list those in the same (parameter, value) pairs as the numbered options.
constexpr int stats = 1000;  // stands for the report at exit in the tables

// One item as the apply callback receives it. The defaulted == lets EXPECT_EQ compare whole
// vectors item by item, in order.
struct applied {
    int parameter;
    int value;
    bool operator==(const applied&) const = default;
};

// Collects every applied item in call order and writes the outcome of settings::read into p. The
// lambda captures nothing, so the vector reaches it only through the context pointer.
std::vector<applied> read_all(const std::string& text, settings::problem& p) {
    std::vector<applied> seen;
    p = settings::read(
        text,
        [](void* context, const settings::setting& s) {
            // The cast must match the type of the context passed as &seen below.
            static_cast<std::vector<applied>*>(context)->push_back(
                {s.what == settings::target::stats_at_exit ? stats : s.parameter, s.value});
        },
        &seen);
    return seen;
}

// Empty items between commas add nothing (",," applies nothing). A k, m or g suffix multiplies by
// powers of 1024 (64K gives 65536, 3M gives 3 << 20), and max reads as -1. Repeated names each
// apply, in text order.
TEST(MallocSettings, WellFormedTextsApplyEachItemInOrder) {
    struct well_formed {
        std::string text;
        std::vector<applied> expected;
    };
    const well_formed cases[] = {
        {"", {}},
        {",,", {}},
        {"direct_threshold=1m,rising=1,stats=1",
         {{tc::option_direct_threshold, 1 << 20}, {tc::option_rising_direct_threshold, 1}, {stats, 1}}},
        {"trim_threshold=0", {{tc::option_trim_threshold, 0}}},
        {"trim_threshold=max", {{tc::option_trim_threshold, -1}}},
        {"granularity=64K,medium_cache=3M",
         {{tc::option_granularity, 65536}, {tc::option_medium_cache_bytes, 3 << 20}}},
        {"direct_threshold=1g", {{tc::option_direct_threshold, 1 << 30}}},
        {"direct_threshold=1G", {{tc::option_direct_threshold, 1 << 30}}},
        {"direct_threshold=2147483647", {{tc::option_direct_threshold, 2147483647}}},
        {"direct_threshold=12345", {{tc::option_direct_threshold, 12345}}},
        {",thread_caches=0,", {{tc::option_thread_caches, 0}}},
        {"stats=1,stats=0", {{stats, 1}, {stats, 0}}},  // the last one wins
    };
    for (const well_formed& c : cases) {
        settings::problem p;
        // The quoted text goes with each failure so that it names its input.
        EXPECT_EQ(read_all(c.text, p), c.expected) << '"' << c.text << '"';
        // A problem tests false when reading succeeded.
        EXPECT_FALSE(p) << '"' << c.text << "\": " << p.reason;
    }
}

// The last case shows the all-or-nothing rule. stats=1 comes before the bad item rising=on and is
// well formed, yet it is not applied. The reported item is rising=on, not anything after it.
TEST(MallocSettings, TheFirstProblemIsReportedAndNothingApplied) {
    const std::string unknown =
        "unknown setting (known: trim_threshold, granularity, direct_threshold, rising, medium_cache, "
        "thread_caches, stats)";
    const std::string not_a_size = "not a size (decimal digits with an optional k, m or g, or max)";
    // 2147483647 is the largest int. Both 2g and 2097152k come to 2147483648, one byte past it.
    const std::string too_large = "too large (at most 2147483647 bytes, or max)";
    struct malformed {
        std::string text;
        std::string item;
        std::string reason;
    };
    const malformed cases[] = {
        {"direct_threshold", "direct_threshold", "expected name=value"},
        {"direct_threshold=", "direct_threshold=", "no value after ="},
        {"direct_threshold=1m,bogus=1", "bogus=1", unknown},
        {"=5", "=5", unknown},
        {"Stats=1", "Stats=1", unknown},
        {"direct_threshold=64q", "direct_threshold=64q", not_a_size},
        {"direct_threshold=k", "direct_threshold=k", not_a_size},
        {"direct_threshold=-1", "direct_threshold=-1", not_a_size},
        {"direct_threshold=1.5m", "direct_threshold=1.5m", not_a_size},
        {"direct_threshold= 1m", "direct_threshold= 1m", not_a_size},
        {"direct_threshold=1mb", "direct_threshold=1mb", not_a_size},
        {"direct_threshold=1m=2", "direct_threshold=1m=2", not_a_size},
        {"direct_threshold=2147483648", "direct_threshold=2147483648", too_large},
        {"direct_threshold=2g", "direct_threshold=2g", too_large},
        {"direct_threshold=2097152k", "direct_threshold=2097152k", too_large},
        {"direct_threshold=99999999999999999999999", "direct_threshold=99999999999999999999999", too_large},
        {"rising=2", "rising=2", "expects 0 or 1"},
        {"stats=yes", "stats=yes", "expects 0 or 1"},
        {"stats=1,rising=on,stats=0", "rising=on", "expects 0 or 1"},
    };
    for (const malformed& c : cases) {
        settings::problem p;
        EXPECT_TRUE(read_all(c.text, p).empty()) << '"' << c.text << "\": nothing is applied";
        // ASSERT, so the item and reason are not read when no problem was reported.
        ASSERT_TRUE(p) << '"' << c.text << '"';
        EXPECT_EQ(std::string(p.item), c.item) << '"' << c.text << '"';
        EXPECT_EQ(p.reason, c.reason) << '"' << c.text << '"';
    }
}

// With a null apply and context, read only validates. The result still tests true for a malformed
// text: stats=3 breaks the 0-or-1 rule.
TEST(MallocSettings, ANullApplyOnlyChecks) {
    EXPECT_FALSE(settings::read("stats=1,direct_threshold=4k", nullptr, nullptr));
    EXPECT_TRUE(settings::read("stats=3", nullptr, nullptr));
}

}  // namespace
