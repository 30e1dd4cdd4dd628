// The preloaded allocator's tuning and statistics entry points (mallopt,
// malloc_trim, mallinfo2, malloc_stats, malloc_info) and its TARVIK_MALLOC
// settings, as a real program run with it preloaded sees them.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

using tarvik_test::child_result;
using tarvik_test::environment_changes;

// Runs the probe with the allocator preloaded and TARVIK_MALLOC set to
// `setting` (or removed, when null, whatever this process has).
child_result probe(const std::vector<std::string>& steps, const char* setting = nullptr) {
    environment_changes changes{{"LD_PRELOAD", TARVIK_HEAP_SHIM_PATH}, {"TARVIK_MALLOC", std::nullopt}};
    if (setting != nullptr) changes["TARVIK_MALLOC"] = setting;
    return tarvik_test::run_child(TARVIK_HEAP_TUNING_PROBE_PATH, steps, changes, {});
}

// The probe's lines after its first ("start"), which it prints before
// measuring anything.
std::vector<std::string> step_lines(const child_result& r) {
    std::vector<std::string> lines = r.out_lines();
    if (lines.empty() || lines.front() != "start") {
        ADD_FAILURE() << "the probe did not start: " << r.out << r.err;
        return {};
    }
    lines.erase(lines.begin());
    return lines;
}

// "info name value name value ..." as a map.
std::map<std::string, unsigned long long> fields_of(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "info") << line;
    std::map<std::string, unsigned long long> fields;
    std::string name;
    unsigned long long value = 0;
    while (in >> name >> value) fields[name] = value;
    EXPECT_EQ(fields.size(), 10u) << line;
    return fields;
}

struct script_case {
    const char* what;
    std::vector<std::string> steps;
    std::vector<std::string> lines;
    // Runs of the program until one prints `lines`. Whether freed memory
    // can go back to the system depends on where the system placed the
    // heap's regions (only whole regions go back, and regions placed side by
    // side form one range), which changes from run to run: a case that
    // trims may see nothing released in an unlucky run, but not in ten.
    int attempts = 1;
};

void run_case(const script_case& c, const char* setting = nullptr) {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < c.attempts; ++attempt) {
        const child_result r = probe(c.steps, setting);
        ASSERT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        lines = step_lines(r);
        if (lines == c.lines) return;
    }
    EXPECT_EQ(lines, c.lines) << c.what << " (in " << c.attempts << " runs)";
}

void run_cases(const std::vector<script_case>& cases) {
    for (const script_case& c : cases) run_case(c);
}

constexpr int trimming_attempts = 10;

// A mapped block is one whose memory goes back to the system as soon as it
// is freed. Whole programs start with blocks from 256 KiB mapped (when the
// heap's free top cannot serve them) and 1 MiB regions. Each script starts
// on the small heap the program's start-up left, whose top holds less than
// 128 KiB.
TEST(PreloadedTuning, MalloptSetsTheAllocatorsParameters) {
    run_cases({
        {"the defaults",
         {"cycle", "600000", "cycle", "200000"},
         {"cycle 600000 returned_at_once 1", "cycle 200000 returned_at_once 0"}},
        {"M_MMAP_THRESHOLD lowered",
         {"mallopt", "MMAP_THRESHOLD", "65536", "cycle", "200000"},
         {"mallopt 1", "cycle 200000 returned_at_once 1"}},
        {"M_MMAP_THRESHOLD raised",
         {"mallopt", "MMAP_THRESHOLD", "4194304", "cycle", "600000"},
         {"mallopt 1", "cycle 600000 returned_at_once 0"}},
        {"M_MMAP_MAX 0: nothing mapped",
         {"mallopt", "MMAP_MAX", "0", "cycle", "600000"},
         {"mallopt 1", "cycle 600000 returned_at_once 0"}},
        {"M_MMAP_MAX other than 0: refused",
         {"mallopt", "MMAP_MAX", "4", "cycle", "600000"},
         {"mallopt 0", "cycle 600000 returned_at_once 1"}},
        {"the default region", {"growth", "100000"}, {"growth 1048576"}},
        {"M_TOP_PAD: regions of the pad, as a power of two",
         {"mallopt", "TOP_PAD", "3000000", "growth", "100000"},
         {"mallopt 1", "growth 4194304"}},
        {"a lowered M_TRIM_THRESHOLD trims as blocks are freed",
         {"mallopt", "MMAP_THRESHOLD", "268435456", "mallopt", "TRIM_THRESHOLD", "1048576", "churn", "64",
          "131072"},
         {"mallopt 1", "mallopt 1", "churn footprint_dropped 1"},
         trimming_attempts},
        {"numbers without a counterpart",
         {"mallopt", "ARENA_MAX", "1", "mallopt", "PERTURB", "1"},
         {"mallopt 0", "mallopt 0"}},
    });
}

TEST(PreloadedTuning, MallocTrimGivesFreeMemoryBack) {
    run_cases({
        {"above the trim threshold, freed memory waits for malloc_trim",
         {"mallopt", "MMAP_THRESHOLD", "268435456", "mallopt", "TRIM_THRESHOLD", "268435456", "churn", "64",
          "131072", "trim", "0", "trim", "0"},
         {"mallopt 1", "mallopt 1", "churn footprint_dropped 0", "trim 1 footprint_dropped 1",
          "trim 0 footprint_dropped 0"},
         trimming_attempts},
        {"the calling thread's cached blocks go back too",
         {"cache_trim"},
         {"cached_before_trim 1", "cached_after_trim 0"}},
    });
}

TEST(PreloadedTuning, Mallinfo2ReportsWhatTheProgramHolds) {
    const child_result r = probe({"info", "hold", "3000000", "info"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = step_lines(r);
    ASSERT_EQ(lines.size(), 2u) << r.out;
    const auto before = fields_of(lines[0]);
    const auto after = fields_of(lines[1]);
    for (const auto& fields : {before, after}) {
        for (const char* kept_as_zero : {"ordblks", "smblks", "hblks", "hblkhd", "keepcost"})
            EXPECT_EQ(fields.at(kept_as_zero), 0u) << kept_as_zero;
        EXPECT_GT(fields.at("arena"), 0u);
        EXPECT_EQ(fields.at("arena"), fields.at("uordblks") + fields.at("fordblks"));
        EXPECT_GE(fields.at("usmblks"), fields.at("arena"));
        EXPECT_EQ(fields.at("fsmblks"), 0u) << "one thread: no cache";
    }
    EXPECT_GE(after.at("uordblks"), before.at("uordblks") + 3000000);
    EXPECT_GE(after.at("arena"), before.at("arena") + 3000000);
}

TEST(PreloadedTuning, BlocksWaitingInAThreadsCacheShowAsFsmblks) {
    run_cases({{"a second thread",
                {"thread_cache"},
                {"cached_while_the_thread_lives 1", "cached_once_it_ended 0"}}});
}

TEST(PreloadedTuning, MallocStatsAndMallocInfoShowTheFiguresOfMallinfo2) {
    const child_result r = probe({"info", "stats", "xml", "0", "xml", "1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = step_lines(r);
    ASSERT_EQ(lines.size(), 9u) << r.out;
    const auto f = fields_of(lines[0]);
    const std::vector<std::string> xml(lines.begin() + 1, lines.end());
    const std::vector<std::string> expected_xml = {
        "<malloc version=\"1\" allocator=\"tarvik\">",
        "<system type=\"current\" size=\"" + std::to_string(f.at("arena")) + "\"/>",
        "<system type=\"max\" size=\"" + std::to_string(f.at("usmblks")) + "\"/>",
        "<total type=\"in_use\" size=\"" + std::to_string(f.at("uordblks")) + "\"/>",
        "<total type=\"cached\" size=\"0\"/>",
        "</malloc>",
        "xml 0 0",
        "xml -1 EINVAL",  // options other than 0
    };
    EXPECT_EQ(xml, expected_xml);
    const std::vector<std::string> expected_stats = {
        "tarvik heap statistics:",
        "system bytes     = " + std::to_string(f.at("arena")),
        "max system bytes = " + std::to_string(f.at("usmblks")),
        "in use bytes     = " + std::to_string(f.at("uordblks")),
        "cached bytes     = 0",
    };
    EXPECT_EQ(r.err_lines(), expected_stats);
}

TEST(PreloadedTuning, TheVariableConfiguresTheAllocatorAtStartUp) {
    struct setting_case {
        const char* setting;  // null: unset
        script_case script;
    };
    const setting_case cases[] = {
        {nullptr, {"unset", {"cycle", "200000"}, {"cycle 200000 returned_at_once 0"}}},
        {"", {"empty", {"cycle", "200000"}, {"cycle 200000 returned_at_once 0"}}},
        {"direct_threshold=64k", {"lowered", {"cycle", "200000"}, {"cycle 200000 returned_at_once 1"}}},
        {"direct_threshold=64k,rising=1,",
         {"lowered, rising", {"cycle", "200000"}, {"cycle 200000 returned_at_once 1"}}},
        {"direct_threshold=max", {"never", {"cycle", "600000"}, {"cycle 600000 returned_at_once 0"}}},
        {"granularity=4m", {"regions", {"growth", "100000"}, {"growth 4194304"}}},
        {"direct_threshold=max,trim_threshold=256m",
         {"no trimming until asked",
          {"churn", "64", "131072", "trim", "0"},
          {"churn footprint_dropped 0", "trim 1 footprint_dropped 1"},
          trimming_attempts}},
    };
    for (const setting_case& c : cases) run_case(c.script, c.setting);
}

TEST(PreloadedTuning, StatisticsAtExitWhenAsked) {
    const child_result r = probe({"info"}, "stats=1");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = r.err_lines();
    ASSERT_EQ(lines.size(), 5u) << r.err;
    EXPECT_EQ(lines[0], "tarvik heap statistics at exit:");
    const char* names[] = {
        "system bytes     = ", "max system bytes = ", "in use bytes     = ", "cached bytes     = "};
    for (int i = 0; i < 4; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i) + 1];
        ASSERT_EQ(line.rfind(names[i], 0), 0u) << line;
        EXPECT_NE(line.find_first_of("0123456789", std::string(names[i]).size()), std::string::npos) << line;
    }
    EXPECT_EQ(probe({"info"}, "stats=0").err, "");
}

// A malformed value is named on standard error and changes nothing: the
// program runs with the defaults, as if the variable were unset.
TEST(PreloadedTuning, AMalformedValueIsReportedAndIgnored) {
    struct malformed_case {
        const char* setting;
        const char* message;
    };
    const malformed_case cases[] = {
        {"direct_threshold=64q",
         "tarvik malloc: TARVIK_MALLOC ignored: \"direct_threshold=64q\": not a size (decimal digits with an "
         "optional k, m or g, or max)"},
        {"direct_threshold=64k,bogus=1",
         "tarvik malloc: TARVIK_MALLOC ignored: \"bogus=1\": unknown setting (known: trim_threshold, "
         "granularity, direct_threshold, rising, medium_cache, thread_caches, stats)"},
        {"direct_threshold",
         "tarvik malloc: TARVIK_MALLOC ignored: \"direct_threshold\": expected name=value"},
        {"direct_threshold=64k,stats=yes",
         "tarvik malloc: TARVIK_MALLOC ignored: \"stats=yes\": expects 0 or 1"},
        {"direct_threshold=4g",
         "tarvik malloc: TARVIK_MALLOC ignored: \"direct_threshold=4g\": too large (at most 2147483647 "
         "bytes, "
         "or max)"},
    };
    for (const malformed_case& c : cases) {
        const child_result r = probe({"cycle", "200000"}, c.setting);
        ASSERT_EQ(r.exit_code, 0) << c.setting << ": " << r.err;
        EXPECT_EQ(step_lines(r), std::vector<std::string>{"cycle 200000 returned_at_once 0"}) << c.setting;
        EXPECT_EQ(r.err_lines(), std::vector<std::string>{c.message}) << c.setting;
    }
}

// A well-formed value the allocator refuses is named; the others apply.
TEST(PreloadedTuning, ARefusedValueIsReportedAndTheOthersApply) {
    const child_result r = probe({"cycle", "200000"}, "granularity=3000,direct_threshold=64k");
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(step_lines(r), std::vector<std::string>{"cycle 200000 returned_at_once 1"});
    EXPECT_EQ(r.err_lines(),
              std::vector<std::string>{"tarvik malloc: TARVIK_MALLOC: \"granularity=3000\" not "
                                       "applied: the allocator refused the value"});
}

}  // namespace
