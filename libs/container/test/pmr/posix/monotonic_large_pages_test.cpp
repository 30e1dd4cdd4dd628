// On Linux a large upstream block is offered huge pages for the part that
// holds whole ones, and only that part: the memory around it (the block's
// header included) keeps its pages. Read back from the kernel's own account
// of this process's mappings.
#include <tarvik/container/pmr.hpp>

#include <gtest/gtest.h>

#include "emulation.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace pmr = tarvik::container::pmr;

constexpr std::uintptr_t huge_page = 2 * 1024 * 1024;

// The flags of the mapping that holds `address` ("" when none does).
std::string mapping_flags(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintmax_t begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%jx-%jx ", &begin, &end) == 2 && line.find('-') < line.find(' ')) {
            inside = begin <= a && a < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return "";
}

bool huge_pages_advised(const void* address) {
    return mapping_flags(address).find(" hg") != std::string::npos;
}

// The kernel must be the one that sees the advice: a user-mode emulator
// (the i386 build on a kernel without 32-bit support) drops it.
bool advice_reaches_the_kernel() {
    return access("/sys/kernel/mm/transparent_hugepage", F_OK) == 0 &&
           !tarvik_test::runs_under_user_mode_emulator();
}

TEST(MonotonicBufferLargePages, ALargeBlockIsAdvisedInsideItsWholeHugePagesOnly) {
    if (!advice_reaches_the_kernel()) GTEST_SKIP() << "no transparent huge pages, or an emulator between";
    constexpr std::size_t usable = 8 * 1024 * 1024;
    pmr::monotonic_buffer_resource arena(usable, pmr::new_delete_resource());
    auto* const first = static_cast<unsigned char*>(arena.allocate(64, 8));
    const auto start = reinterpret_cast<std::uintptr_t>(first);
    const std::uintptr_t first_whole = (start + huge_page - 1) & ~(huge_page - 1);

    EXPECT_TRUE(huge_pages_advised(reinterpret_cast<void*>(first_whole + huge_page)));
    EXPECT_TRUE(huge_pages_advised(first + usable - huge_page - 1)) << "the last whole huge page";
    if (first_whole > start) {
        EXPECT_FALSE(huge_pages_advised(first)) << "the page of the block's header";
    }
    EXPECT_FALSE(huge_pages_advised(first + usable + huge_page)) << "past the block";
}

TEST(MonotonicBufferLargePages, SmallBlocksAreLeftAlone) {
    if (!advice_reaches_the_kernel()) GTEST_SKIP() << "no transparent huge pages, or an emulator between";
    pmr::monotonic_buffer_resource arena(64 * 1024, pmr::new_delete_resource());
    EXPECT_FALSE(huge_pages_advised(arena.allocate(64, 8)));
}

}  // namespace
