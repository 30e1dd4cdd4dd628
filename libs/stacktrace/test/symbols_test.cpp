// Symbols and texts through the real symboliser, against a known call chain
// built with debug information and two fixture libraries without it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <tarvik/stacktrace.hpp>

#include "call_chain_fixture.hpp"
#include "platform_support.hpp"
#include "text_checks.hpp"

// Exports of the two fixture libraries built without debug information, one with its symbol table
// and one stripped; the test uses the addresses they return as frames whose information is partly
// or wholly missing.
extern "C" const void* fixture_nodebug_address();
extern "C" const void* fixture_nodebug_self_address();
extern "C" const void* fixture_stripped_address();

namespace {

namespace st = tarvik::stacktrace;

// Writes the address in the fallback form for frames with nothing known: "0x", then uppercase hex
// zero-padded to two digits per pointer byte. On a 64-bit build 0x10 gives "0x0000000000000010",
// 18 characters plus the terminator, which fits in the 32-byte buffer.
std::string hex_of(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    return text;
}

// frames[0] lies in collect itself, so the chain's functions start at index 1. That is why the
// loop reads c.frames[i + 1] against names[i].
TEST(StacktraceSymbols, FramesOfTheChainKnowNameFileAndLine) {
    const auto c = chain_fixture::capture_through_chain();
    ASSERT_GE(c.count, 4u);
    const char* names[] = {"chain_fixture::chain_inner", "chain_fixture::chain_middle",
                           "chain_fixture::chain_outer"};
    for (std::size_t i = 0; i < 3; ++i) {
        const st::frame f(c.frames[i + 1]);
        EXPECT_EQ(f.name(), shown_function_name(names[i], "(chain_fixture::captured&)"));
        EXPECT_TRUE(ends_with(f.source_file(), "call_chain_fixture.cpp")) << f.source_file();
        EXPECT_GT(f.source_line(), 0u);
    }
    // Index 0 lies in collect, inside the library.
    const std::string collect_name = st::frame(c.frames[0]).name();
    // rfind(prefix, 0) == 0 tests for a prefix. The parameter list stops after "unsigned " because
    // the spelling of the size type differs between platforms.
    EXPECT_EQ(
        collect_name.rfind(shown_function_name("tarvik::stacktrace::detail::this_thread_frames::collect",
                                               "(void const**, unsigned "),
                           0),
        0u)
        << collect_name;
}

// Each line is " i# " plus the single-frame text. For a one-digit index that prefix is four
// characters, so substr(4) leaves exactly what st::to_string gives for that frame.
TEST(StacktraceSymbols, ArrayTextNumbersOneLinePerFrame) {
    const auto c = chain_fixture::capture_through_chain();
    ASSERT_GE(c.count, 4u);
    const st::frame frames[3] = {st::frame(c.frames[1]), st::frame(c.frames[2]), st::frame(c.frames[3])};
    const std::string text = st::detail::to_string(frames, 3);
    std::istringstream lines(text);
    std::string line;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        std::string expected(" ");
        expected += std::to_string(i) + "# " + frames[i].name() + " at " + frames[i].source_file() + ":" +
                    std::to_string(frames[i].source_line());
        EXPECT_EQ(line, expected);
        EXPECT_EQ(line.substr(4), st::to_string(frames[i]));
    }
    EXPECT_FALSE(std::getline(lines, line));
    EXPECT_EQ(text.back(), '\n');
}

// Twelve copies of an address that lies in no loaded object print as the hex fallback. Indices are
// right-aligned to two places: " 9# " keeps its leading blank, "10# " and "11# " have none. A
// count of zero gives an empty text.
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

// Each row pairs an address with the text expected when information is missing. A symbol without
// line information shows its name and the object file. An object without a symbol shows the hex
// address and the file. An address with nothing known shows the hex address alone.
TEST(StacktraceSymbols, FallbackTextsForMissingInformation) {
    struct row {
        const char* what;
        const void* address;
        std::string expected;
    };
    const void* nodebug_local = fixture_nodebug_address();
    const void* nodebug_exported = fixture_nodebug_self_address();
    const void* stripped = fixture_stripped_address();
    const void* nowhere = reinterpret_cast<const void*>(0x1234);
    std::vector<row> rows = {
        {"exported symbol without line information", nodebug_exported,
         "fixture_nodebug_self_address in " NODEBUG_FIXTURE_FILE},
        {"object known, symbol not", stripped, hex_of(stripped) + " in " STRIPPED_FIXTURE_FILE},
        {"nothing known", nowhere, sizeof(void*) == 8 ? "0x0000000000001234" : "0x00001234"},
    };
    // symbol_table_names_local_functions comes from the platform part of the tests. Only where it
    // holds can the anonymous-namespace function be named from the symbol table.
    if (symbol_table_names_local_functions) {
        rows.push_back({"local symbol without line information", nodebug_local,
                        "(anonymous namespace)::fixture_local_function(int) in " NODEBUG_FIXTURE_FILE});
    }
    for (const row& r : rows) {
        EXPECT_EQ(st::to_string(st::frame(r.address)), r.expected) << r.what;
        EXPECT_EQ(st::frame(r.address).source_file(), "") << r.what;
        EXPECT_EQ(st::frame(r.address).source_line(), 0u) << r.what;
    }
    EXPECT_EQ(st::frame(stripped).name(), "");
    EXPECT_EQ(st::frame(nowhere).name(), "");
    EXPECT_EQ(st::frame().name(), "");
}

// The name must exceed 255 characters and still match in full, so no fixed-length name buffer may
// cut it short.
TEST(StacktraceSymbols, LongNamesComeBackWhole) {
    const std::string name = st::frame(chain_fixture::long_named_function_address()).name();
    EXPECT_GT(name.size(), 255u);
    EXPECT_EQ(name, shown_function_name(chain_fixture::long_named_function_name(), "(int)"));
}

// Four threads symbolise the same frame at once. Each thread writes only its own element of
// results, and every thread is joined before the results are compared with the single-threaded
// text.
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

}  // namespace
