// The null library answers empty for everything, and exports exactly the
// interface of the symbolising library.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <tarvik/stacktrace.hpp>

#include "platform_support.hpp"

namespace {

namespace st = tarvik::stacktrace;

TEST(StacktraceNoop, CaptureAndTextsAreEmpty) {
    const void* sentinel = reinterpret_cast<const void*>(0x77);
    const void* buffer[4] = {sentinel, sentinel, sentinel, sentinel};
    // The sentinels show that collect writes no entry at all, even within the capacity it was
    // given.
    EXPECT_EQ(st::detail::this_thread_frames::collect(buffer, 4, 0), 0u);
    for (const void* entry : buffer) EXPECT_EQ(entry, sentinel);

    // A real code address, as captured elsewhere.
    const st::frame here(__builtin_return_address(0));
    // A default frame among real ones: the joined text must be empty for either kind.
    const st::frame frames[3] = {here, here, st::frame()};
    EXPECT_EQ(st::detail::to_string(frames, 3), "");
    EXPECT_EQ(st::to_string(here), "");
    EXPECT_EQ(here.name(), "");
    EXPECT_EQ(here.source_file(), "");
    EXPECT_EQ(here.source_line(), 0u);
    EXPECT_EQ(st::frame().source_line(), 0u);
}

TEST(StacktraceNoop, PublicTraceIsEmpty) {
    const st::stacktrace here = st::stacktrace::current();
    EXPECT_TRUE(here.empty());
    EXPECT_EQ(here.size(), 0u);
    EXPECT_EQ(here.to_string(), "");
    EXPECT_EQ(here, st::stacktrace());
    const void* addresses[2] = {__builtin_return_address(0), nullptr};
    EXPECT_TRUE(st::stacktrace::from_addresses(addresses, 2).empty());
    // Pre-filled, so the expected empty string proves the call wrote the terminating NUL rather
    // than leaving the buffer alone.
    char text[8] = "unset";
    EXPECT_EQ(tarvik_stacktrace_render_frames(addresses, 2, 0, text, sizeof text), 0u);
    EXPECT_STREQ(text, "");
}

TEST(StacktraceNoop, DumpWritesNothing) {
    const auto path = std::filesystem::temp_directory_path() / "tarvik_stacktrace_noop_dump.bin";
    std::filesystem::remove(path);
    const void* frames[1] = {nullptr};
    EXPECT_EQ(st::detail::dump(path.string().c_str(), frames, 1), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(st::detail::dump(static_cast<void*>(stdout), frames, 1), 0u);
}

TEST(StacktraceNoop, ExportsTheSameSymbolsAsTheSymbolisingLibrary) {
    struct row {
        const char* symbolising;
        const char* null;
    };
    for (const row r : {row{WINDBG_LIBRARY, NOOP_LIBRARY}, row{WINDBG_GD_LIBRARY, NOOP_GD_LIBRARY}}) {
        const auto expected = exported_symbols(r.symbolising);
        // A symbol added to only one library of a pair makes the sets differ and fails here.
        EXPECT_EQ(expected.size(), 10u) << r.symbolising;  // the interface, nothing more
        EXPECT_EQ(exported_symbols(r.null), expected) << r.null;
    }
}

}  // namespace
