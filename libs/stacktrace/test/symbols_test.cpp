// Symbols and texts through the real symboliser, against a known call chain
// built with debug information and two fixture libraries without it.
#include <link.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tarvik/stacktrace.hpp>

#include "call_chain_fixture.hpp"

extern "C" const void* fixture_nodebug_address();
extern "C" const void* fixture_stripped_address();

namespace {

namespace st = tarvik::stacktrace;

std::string hex_of(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(StacktraceSymbols, FramesOfTheChainKnowNameFileAndLine) {
    const auto c = chain_fixture::capture_through_chain();
    ASSERT_GE(c.count, 4u);
    const char* names[] = {"chain_fixture::chain_inner(chain_fixture::captured&)",
                           "chain_fixture::chain_middle(chain_fixture::captured&)",
                           "chain_fixture::chain_outer(chain_fixture::captured&)"};
    for (std::size_t i = 0; i < 3; ++i) {
        const st::frame f(c.frames[i + 1]);
        EXPECT_EQ(f.name(), names[i]);
        EXPECT_TRUE(ends_with(f.source_file(), "call_chain_fixture.cpp")) << f.source_file();
        EXPECT_GT(f.source_line(), 0u);
    }
    // Index 0 lies in collect, inside the library.
    EXPECT_EQ(st::frame(c.frames[0]).name().rfind(
                  "tarvik::stacktrace::detail::this_thread_frames::collect(void const**, unsigned ", 0),
              0u);
}

TEST(StacktraceSymbols, ArrayTextNumbersOneLinePerFrame) {
    const auto c = chain_fixture::capture_through_chain();
    ASSERT_GE(c.count, 4u);
    const st::frame frames[3] = {st::frame(c.frames[1]), st::frame(c.frames[2]),
                                 st::frame(c.frames[3])};
    const std::string text = st::detail::to_string(frames, 3);
    std::istringstream lines(text);
    std::string line;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        std::string expected(" ");
        expected += std::to_string(i) + "# " + frames[i].name() + " at " + frames[i].source_file() +
                    ":" + std::to_string(frames[i].source_line());
        EXPECT_EQ(line, expected);
        EXPECT_EQ(line.substr(4), st::to_string(frames[i]));
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(text.back(), '\n');
}

TEST(StacktraceSymbols, IndicesFromTenHaveNoLeadingBlank) {
    const std::vector<st::frame> frames(12, st::frame(reinterpret_cast<const void*>(0x10)));
    const std::string text = st::detail::to_string(frames.data(), frames.size());
    const std::string unknown = hex_of(frames[0].address);
    EXPECT_EQ(text.substr(0, 4 + unknown.size() + 1), " 0# " + unknown + "\n");
    EXPECT_NE(text.find("\n 9# " + unknown + "\n10# " + unknown + "\n11# " + unknown + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(st::detail::to_string(frames.data(), 0), "");
}

TEST(StacktraceSymbols, FallbackTextsForMissingInformation) {
    struct row {
        const char* what;
        const void* address;
        std::string expected;
    };
    const void* nodebug = fixture_nodebug_address();
    const void* stripped = fixture_stripped_address();
    const void* nowhere = reinterpret_cast<const void*>(0x1234);
    const row rows[] = {
        {"symbol without line information", nodebug,
         "(anonymous namespace)::fixture_local_function(int) in libstacktrace_fixture_nodebug.so"},
        {"object known, symbol not", stripped,
         hex_of(stripped) + " in libstacktrace_fixture_stripped.so"},
        {"nothing known", nowhere, sizeof(void*) == 8 ? "0x0000000000001234" : "0x00001234"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(st::to_string(st::frame(r.address)), r.expected) << r.what;
        EXPECT_EQ(st::frame(r.address).source_file(), "") << r.what;
        EXPECT_EQ(st::frame(r.address).source_line(), 0u) << r.what;
    }
    EXPECT_EQ(st::frame(stripped).name(), "");
    EXPECT_EQ(st::frame(nowhere).name(), "");
    EXPECT_EQ(st::frame().name(), "");
}

TEST(StacktraceSymbols, LongNamesComeBackWhole) {
    const std::string name = st::frame(chain_fixture::long_named_function_address()).name();
    EXPECT_GT(name.size(), 255u);
    EXPECT_EQ(name, chain_fixture::long_named_function_name());
}

TEST(StacktraceSymbols, ThreadsRenderIndependently) {
    const auto c = chain_fixture::capture_through_chain();
    const std::string expected = st::to_string(st::frame(c.frames[1]));
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result, &c] { result = st::to_string(st::frame(c.frames[1])); });
    }
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

// The load address of the main program, which addr2line's file addresses
// are relative to (0 for a program that is not position independent).
std::uintptr_t main_program_bias() {
    std::uintptr_t bias = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) {
            *static_cast<std::uintptr_t*>(out) = info->dlpi_addr;
            return 1;  // the main program comes first
        },
        &bias);
    return bias;
}

struct pipe_closer {
    void operator()(FILE* f) const noexcept { pclose(f); }
};

TEST(StacktraceSymbols, AgreesWithAddr2lineOnTheChain) {
    const auto c = chain_fixture::capture_through_chain();
    ASSERT_GE(c.count, 5u);
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(length, 0);
    exe[length] = '\0';

    std::ostringstream command;
    command << "addr2line -f -C -e '" << exe << "'" << std::hex;
    for (std::size_t i = 1; i <= 4; ++i) {
        command << " 0x" << reinterpret_cast<std::uintptr_t>(c.frames[i]) - main_program_bias();
    }
    std::unique_ptr<FILE, pipe_closer> pipe(popen(command.str().c_str(), "r"));
    ASSERT_TRUE(pipe);
    char buffer[4096];
    for (std::size_t i = 1; i <= 4; ++i) {
        const st::frame f(c.frames[i]);
        ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe.get()), nullptr);
        std::string function(buffer);
        function.pop_back();
        ASSERT_NE(std::fgets(buffer, sizeof buffer, pipe.get()), nullptr);
        std::string location(buffer);
        location = location.substr(0, location.find_first_of(" \n"));  // drop "(discriminator n)"
        EXPECT_EQ(f.name(), function) << "frame " << i;
        EXPECT_EQ(f.source_file() + ":" + std::to_string(f.source_line()), location) << "frame " << i;
    }
}

}  // namespace
