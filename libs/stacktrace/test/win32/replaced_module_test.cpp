// A module unloaded and another loaded in its place: the symbols follow the
// module now loaded, however many lookups went to the one before.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include <tarvik/stacktrace.hpp>

namespace {

namespace st = tarvik::stacktrace;

using self_address_function = const void* (*)();

// The address the fixture's own export returns, null when it is missing.
const void* self_address_of(HMODULE module, const char* export_name) {
    const auto function = reinterpret_cast<self_address_function>(
        reinterpret_cast<void*>(::GetProcAddress(module, export_name)));
    return function != nullptr ? function() : nullptr;
}

TEST(StacktraceSymbols, AModuleLoadedInThePlaceOfAnotherIsReadAnew) {
    HMODULE first = ::LoadLibraryA(FIRST_FIXTURE_FILE);
    ASSERT_NE(first, nullptr) << ::GetLastError();
    const void* address = self_address_of(first, "fixture_first_self_address");
    ASSERT_NE(address, nullptr);
    EXPECT_EQ(st::frame(address).name(), "fixture_first_self_address");
    EXPECT_EQ(st::to_string(st::frame(address)), "fixture_first_self_address in " FIRST_FIXTURE_FILE);
    ASSERT_TRUE(::FreeLibrary(first));

    HMODULE second = ::LoadLibraryA(SECOND_FIXTURE_FILE);
    ASSERT_NE(second, nullptr) << ::GetLastError();
    // Both are linked at one base address, which the first has left free.
    ASSERT_EQ(second, first);
    ASSERT_EQ(self_address_of(second, "fixture_second_self_address"), address);
    EXPECT_EQ(st::frame(address).name(), "fixture_second_self_address");
    EXPECT_EQ(st::to_string(st::frame(address)), "fixture_second_self_address in " SECOND_FIXTURE_FILE);
    EXPECT_TRUE(::FreeLibrary(second));

    // Nothing is loaded there any more.
    const std::string unknown = st::to_string(st::frame(address));
    EXPECT_EQ(unknown.find("fixture_"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find(" in "), std::string::npos) << unknown;
}

}  // namespace
