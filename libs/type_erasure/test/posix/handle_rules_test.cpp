// What a handle is on POSIX: a descriptor, and all ones is no descriptor.
#include <gtest/gtest.h>

#include <tarvik/type_erasure/handle_manager.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

using tarvik::detail::win32::fd_to_handle;
using tarvik::detail::win32::handle_manager;

TEST(PosixHandles, AllOnesCannotBeDuplicated) {
    handle_manager ones(fd_to_handle(-1));
    EXPECT_THROW((void)ones.duplicate(), tarvik::thread_resource_error);
}
