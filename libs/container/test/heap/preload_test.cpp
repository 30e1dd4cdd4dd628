// Real programs of this machine run with the block allocator as their
// malloc (through a preloaded library) and must print exactly what they
// print with the C library's allocator.
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "child_process.hpp"

namespace {

using tarvik_test::child_result;
using tarvik_test::environment_changes;

// Runs argv[0] (looked up in PATH) without a shell, with `changes` made to
// this process's environment. A program still running after a minute is
// killed, so a hang fails the test instead of stalling the suite.
child_result run(const std::vector<std::string>& argv, const environment_changes& changes) {
    return tarvik_test::run_child(argv[0], {argv.begin() + 1, argv.end()}, changes,
                                  {/*search_path=*/true, std::chrono::seconds(60)});
}

const environment_changes::value_type shim{"LD_PRELOAD", TARVIK_HEAP_SHIM_PATH};

bool available(const char* program) { return run({program, "--version"}, {}).exit_code == 0; }

// Dictionaries, lists, strings grown by concatenation (realloc), large
// buffers (directly mapped blocks), all through malloc with PYTHONMALLOC.
constexpr const char* python_script = R"(
import ctypes, hashlib, random
random.seed(7)
table = {}
for i in range(150000):
    key = "%.12f" % random.random()
    table[key] = [key] * (i % 5)
text = ""
for i in range(20000):
    text += chr(65 + i % 26)
buffers = [bytearray(random.randrange(1, 3 << 20)) for _ in range(12)]
for b in buffers:
    b[-1] = 1
digest = hashlib.sha256("".join(sorted(table)).encode() + text.encode()).hexdigest()
print(len(table), sum(len(b) for b in buffers), digest)
)";

TEST(PreloadedAllocator, PythonPrintsTheSame) {
    if (!available("python3")) GTEST_SKIP() << "python3 not installed";
    const std::vector<std::string> argv = {"python3", "-c", python_script};
    const child_result plain = run(argv, {{"PYTHONMALLOC", "malloc"}});
    const child_result ours = run(argv, {{"PYTHONMALLOC", "malloc"}, shim});
    ASSERT_EQ(plain.exit_code, 0);
    ASSERT_EQ(ours.exit_code, 0) << ours.out;
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(ours.out, plain.out);
    // The preloaded library really was in place.
    const child_result probe =
        run({"python3", "-c", "import ctypes; print(ctypes.CDLL(None).tarvik_heap_shim_active())"}, {shim});
    EXPECT_EQ(probe.out, "1\n");
}

TEST(PreloadedAllocator, SortPrintsTheSame) {
    if (!available("sort")) GTEST_SKIP() << "sort not installed";
    const std::string input =
        ::testing::TempDir() + "tarvik_heap_sort_input_" + std::to_string(::getpid()) + ".txt";
    {
        std::ofstream file(input);
        std::mt19937 rng(11);
        for (int i = 0; i < 200000; ++i) {
            const int length = 1 + static_cast<int>(rng() % 60);
            std::string line;
            for (int k = 0; k < length; ++k) line.push_back(static_cast<char>('a' + rng() % 26));
            file << line << '\n';
        }
    }
    // A small buffer makes sort spill to temporary files and merge them; two
    // threads share the allocator.
    const std::vector<std::string> argv = {"sort", "-S", "2M", "--parallel=2", "-T", ::testing::TempDir(),
                                           input};
    const child_result plain = run(argv, {{"LC_ALL", "C"}});
    const child_result ours = run(argv, {{"LC_ALL", "C"}, shim});
    std::remove(input.c_str());
    ASSERT_EQ(plain.exit_code, 0);
    ASSERT_EQ(ours.exit_code, 0);
    EXPECT_EQ(ours.out.size(), plain.out.size());
    EXPECT_TRUE(ours.out == plain.out);
}

// The defaults the preloaded library sets for whole programs, as a program
// sees them. Single-threaded, blocks keep their exact sizes and realloc
// resizes in place. Once the program has had a second thread, medium
// requests are rounded up to their cache class (2000 bytes: a 2048-byte
// chunk), realloc keeps a block that shrinks to half or more, and moves a
// small one that shrinks further or grows.
TEST(PreloadedAllocator, ProgramsGetTheWholeProgramDefaults) {
    struct expectation {
        const char* mode;
        std::vector<std::string> lines;
    };
    const expectation cases[] = {
        {"single",
         {"usable_2000 2008", "shrunk_to_1500_same_block 1", "usable_after_shrinking_to_1500 1512",
          "grown_to_3000_kept_contents 1", "usable_after_shrinking_to_100 104",
          "shrunk_to_100_kept_contents 1"}},
        {"threads",
         {"usable_2000 2040", "shrunk_to_1500_same_block 1", "usable_after_shrinking_to_1500 2040",
          "grown_to_3000_kept_contents 1", "usable_after_shrinking_to_100 104",
          "shrunk_to_100_kept_contents 1"}},
    };
    for (const expectation& c : cases) {
        const child_result result = tarvik_test::run_child(TARVIK_HEAP_PROBE_PATH, {c.mode}, {shim}, {});
        ASSERT_EQ(result.exit_code, 0) << c.mode << ": " << result.err;
        EXPECT_EQ(result.out_lines(), c.lines) << c.mode;
    }
}

}  // namespace
