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

}  // namespace
