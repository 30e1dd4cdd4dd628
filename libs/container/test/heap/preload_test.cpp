// Real programs of this machine run with the block allocator as their
// malloc (through a preloaded library) and must print exactly what they
// print with the C library's allocator.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct run_result {
    int status = -1;
    std::string out;
};

// Runs argv[0] (looked up in PATH) with the current environment plus
// `extra_env`, without a shell, and captures its standard output. A program
// still running after `limit` is killed (status then reports the signal),
// so a hang fails the test instead of stalling the suite.
run_result run(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
               std::chrono::seconds limit = std::chrono::seconds(60)) {
    run_result result;
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env_strings(extra_env);
    for (char** e = environ; *e != nullptr; ++e) env_strings.emplace_back(*e);
    std::vector<char*> env;
    for (auto& e : env_strings) env.push_back(e.data());
    env.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (spawned == 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[65536];
        for (;;) {
            pollfd readable{pipe_fds[0], POLLIN, 0};
            if (::poll(&readable, 1, 100) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid, SIGKILL);
                    break;
                }
                continue;
            }
            const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
            if (n <= 0) break;
            result.out.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.status = status;
    }
    ::close(pipe_fds[0]);
    return result;
}

const std::string shim = "LD_PRELOAD=" TARVIK_HEAP_SHIM_PATH;

bool available(const char* program) {
    return run({program, "--version"}, {}).status == 0;
}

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
    const run_result plain = run(argv, {"PYTHONMALLOC=malloc"});
    const run_result ours = run(argv, {"PYTHONMALLOC=malloc", shim});
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(ours.status, 0) << ours.out;
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(ours.out, plain.out);
    // The preloaded library really was in place.
    const run_result probe = run({"python3", "-c", "import ctypes; print(ctypes.CDLL(None).tarvik_heap_shim_active())"},
                                 {shim});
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
    const std::vector<std::string> argv = {"sort", "-S", "2M", "--parallel=2", "-T", ::testing::TempDir(), input};
    const run_result plain = run(argv, {"LC_ALL=C"});
    const run_result ours = run(argv, {"LC_ALL=C", shim});
    std::remove(input.c_str());
    ASSERT_EQ(plain.status, 0);
    ASSERT_EQ(ours.status, 0);
    EXPECT_EQ(ours.out.size(), plain.out.size());
    EXPECT_TRUE(ours.out == plain.out);
}

}  // namespace
