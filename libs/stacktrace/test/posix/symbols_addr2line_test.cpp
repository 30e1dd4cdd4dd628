// The symboliser agrees with addr2line, reading the same debug information
// independently, on the frames of the known call chain.
#include <link.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>

#include <tarvik/stacktrace.hpp>

#include "../call_chain_fixture.hpp"
#include "../platform_support.hpp"

namespace {

namespace st = tarvik::stacktrace;

struct pipe_closer {
    void operator()(FILE* f) const noexcept { pclose(f); }
};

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
