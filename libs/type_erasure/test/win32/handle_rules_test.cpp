// What a handle is on Windows: all ones is never closed, yet it names the
// current process, so a duplicate of it is a real handle to this process.
#include <gtest/gtest.h>

#include <windows.h>

#include <tarvik/type_erasure/handle_manager.hpp>

using tarvik::detail::win32::handle;
using tarvik::detail::win32::handle_manager;

TEST(WindowsHandles, AllOnesIsTheCurrentProcessAndDuplicatesToARealHandle) {
    handle_manager ones(INVALID_HANDLE_VALUE);
    ASSERT_EQ(static_cast<handle>(ones), GetCurrentProcess());
    handle_manager copy(ones.duplicate());
    EXPECT_NE(static_cast<handle>(copy), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetProcessId(copy), GetCurrentProcessId());
}
