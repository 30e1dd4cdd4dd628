// The handle owner over real file descriptors; closes are observed through
// the platform seam.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <tarvik/type_erasure/handle_manager.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

#include "../src/platform.hpp"

using tarvik::detail::win32::fd_to_handle;
using tarvik::detail::win32::handle;
using tarvik::detail::win32::handle_manager;
using tarvik::detail::win32::handle_to_fd;
namespace platform = tarvik::type_erasure::detail::platform;

namespace {

std::vector<std::intptr_t> closed;
void record(platform::event what, std::intptr_t value) {
    if (what == platform::event::close_handle) closed.push_back(value);
}

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

struct handles : ::testing::Test {
    int fds[2] = {-1, -1};
    void SetUp() override {
        ASSERT_EQ(pipe(fds), 0);
        closed.clear();
        platform::set_observer(&record);
    }
    void TearDown() override {
        platform::set_observer(nullptr);
        for (int fd : fds) if (is_open(fd)) close(fd);
    }
};

}  // namespace

TEST_F(handles, the_owner_closes_its_descriptor_and_nothing_else) {
    { handle_manager h(fd_to_handle(fds[0])); EXPECT_FALSE(!h); }
    EXPECT_FALSE(is_open(fds[0]));

    { handle_manager empty; EXPECT_TRUE(!empty); }
    {
        handle_manager all_ones(fd_to_handle(-1));
        EXPECT_FALSE(!all_ones) << "all ones is not null";
    }
    {
        handle_manager h(fd_to_handle(fds[1]));
        EXPECT_EQ(h.release(), fd_to_handle(fds[1]));
        EXPECT_TRUE(!h);
    }
    EXPECT_TRUE(is_open(fds[1])) << "a released handle is not closed";
    EXPECT_EQ(closed, std::vector<std::intptr_t>{fds[0]});
}

TEST_F(handles, assignment_closes_the_old_handle_and_owns_the_new_one) {
    handle_manager h(fd_to_handle(fds[0]));
    h = fd_to_handle(fds[0]);  // the same handle again stays open
    EXPECT_TRUE(is_open(fds[0]));
    h = fd_to_handle(fds[1]);
    EXPECT_FALSE(is_open(fds[0]));
    EXPECT_EQ(static_cast<handle>(h), fd_to_handle(fds[1]));
    h = nullptr;
    EXPECT_FALSE(is_open(fds[1]));
}

TEST_F(handles, swap_exchanges_ownership) {
    handle_manager a(fd_to_handle(fds[0]));
    handle_manager b;
    a.swap(b);
    EXPECT_TRUE(!a);
    EXPECT_EQ(handle_to_fd(b), fds[0]);
}

TEST_F(handles, duplicate_gives_an_independent_close_on_exec_descriptor) {
    handle_manager h(fd_to_handle(fds[1]));
    handle_manager copy(h.duplicate());
    int fd = handle_to_fd(copy);
    EXPECT_NE(fd, fds[1]);
    EXPECT_GT(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    ASSERT_EQ(write(fd, "x", 1), 1);  // the same pipe
    char c = 0;
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, 'x');
}

TEST_F(handles, a_failed_duplicate_throws_thread_resource_error) {
    handle_manager empty;
    handle_manager all_ones(fd_to_handle(-1));
    handle_manager h(fd_to_handle(fds[0]));
    auto expect_failure = [](const handle_manager& m) {
        try {
            (void)m.duplicate();
            ADD_FAILURE() << "no thread_resource_error";
        } catch (const tarvik::thread_resource_error& e) {
            EXPECT_EQ(e.code().value(), EAGAIN);
        }
    };
    expect_failure(empty);
    expect_failure(all_ones);
    platform::fail_next_creation(EMFILE);
    expect_failure(h);
}
