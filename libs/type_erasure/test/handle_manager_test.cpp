// The handle owner over real system handles (the two ends of a pipe); closes
// are observed through the platform seam.
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include <tarvik/type_erasure/handle_manager.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

#include "../src/platform.hpp"
#include "handle_support.hpp"

using tarvik::detail::win32::handle;
using tarvik::detail::win32::handle_manager;
namespace platform = tarvik::type_erasure::detail::platform;
namespace hs = handle_support;

namespace {

// A handle with every bit set; the tests check that an owner does not treat it as empty.
const handle all_ones = reinterpret_cast<handle>(static_cast<std::intptr_t>(-1));

// Values of the handles closed through `platform::close_handle`, collected by `record` while the
// fixture's observer is set.
std::vector<std::intptr_t> closed;
void record(platform::event what, std::intptr_t value) {
    if (what == platform::event::close_handle) closed.push_back(value);
}
std::intptr_t value_of(handle h) { return reinterpret_cast<std::intptr_t>(h); }

// Each test gets a fresh pipe. The list is cleared only after the pipe exists, and teardown closes
// whatever ends the test left open without going through the owner.
struct Handles : ::testing::Test {
    hs::pipe_ends pipe;
    void SetUp() override {
        pipe = hs::make_pipe();
        ASSERT_NE(pipe.read_end, nullptr);
        closed.clear();
        platform::set_observer(&record);
    }
    void TearDown() override {
        platform::set_observer(nullptr);
        for (handle h : {pipe.read_end, pipe.write_end})
            if (hs::is_open(h)) hs::close_quietly(h);
    }
};

}  // namespace

// The closed list at the end holds only the read end: neither the empty owner nor the all-ones
// owner reached `close_handle`, and the released write end was not closed.
TEST_F(Handles, TheOwnerClosesItsHandleAndNothingElse) {
    {
        handle_manager h(pipe.read_end);
        EXPECT_FALSE(!h);
    }
    EXPECT_FALSE(hs::is_open(pipe.read_end));

    {
        handle_manager empty;
        EXPECT_TRUE(!empty);
    }
    {
        handle_manager ones(all_ones);
        EXPECT_FALSE(!ones) << "all ones is not null";
    }
    {
        handle_manager h(pipe.write_end);
        EXPECT_EQ(h.release(), pipe.write_end);
        EXPECT_TRUE(!h);
    }
    EXPECT_TRUE(hs::is_open(pipe.write_end)) << "a released handle is not closed";
    EXPECT_EQ(closed, std::vector<std::intptr_t>{value_of(pipe.read_end)});
}

TEST_F(Handles, AssignmentClosesTheOldHandleAndOwnsTheNewOne) {
    handle_manager h(pipe.read_end);
    h = pipe.read_end;  // the same handle again stays open
    EXPECT_TRUE(hs::is_open(pipe.read_end));
    // Assigning a different handle closes the old one before owning the new one.
    h = pipe.write_end;
    EXPECT_FALSE(hs::is_open(pipe.read_end));
    EXPECT_EQ(static_cast<handle>(h), pipe.write_end);
    // Assigning null closes the handle that was owned.
    h = nullptr;
    EXPECT_FALSE(hs::is_open(pipe.write_end));
}

TEST_F(Handles, SwapExchangesOwnership) {
    handle_manager a(pipe.read_end);
    handle_manager b;
    a.swap(b);
    EXPECT_TRUE(!a);
    EXPECT_EQ(static_cast<handle>(b), pipe.read_end);
}

// The original owner closes the write end when its block ends. A byte written through the copy
// still reaches the read end, so the copy refers to the pipe on its own.
TEST_F(Handles, DuplicateGivesAnIndependentHandleThatChildrenDoNotInherit) {
    handle_manager copy;
    {
        handle_manager original(pipe.write_end);
        copy = original.duplicate();
        EXPECT_NE(static_cast<handle>(copy), pipe.write_end);
        EXPECT_FALSE(!copy);
        EXPECT_FALSE(hs::is_inheritable(copy));
    }
    EXPECT_FALSE(hs::is_open(pipe.write_end));
    ASSERT_TRUE(hs::write_byte(copy, 'x')) << "the copy outlives the original";
    char c = 0;
    ASSERT_TRUE(hs::read_byte(pipe.read_end, &c));
    EXPECT_EQ(c, 'x');
}

// An empty owner and a planted system failure both come out as thread_resource_error with EAGAIN,
// not with the planted EMFILE. The failed duplicate leaves the owned handle open.
TEST_F(Handles, AFailedDuplicateThrowsThreadResourceError) {
    auto expect_failure = [](const handle_manager& m) {
        try {
            (void)m.duplicate();
            ADD_FAILURE() << "no thread_resource_error";
        } catch (const tarvik::thread_resource_error& e) {
            EXPECT_EQ(e.code().value(), EAGAIN);
        }
    };
    handle_manager empty;
    expect_failure(empty);
    handle_manager h(pipe.read_end);
    platform::fail_next_creation(EMFILE);
    expect_failure(h);
    EXPECT_TRUE(hs::is_open(pipe.read_end));
}

// The platform functions return the raw system code, while the owner turns the same failure into
// an exception. `release` at the end keeps the owner's destructor from closing `gone` a third
// time.
TEST_F(Handles, AClosedHandleFailsDuplicationAndASecondCloseWithTheSystemCode) {
    handle gone = pipe.read_end;
    ASSERT_EQ(platform::close_handle(gone), 0);
    handle out = nullptr;
    EXPECT_EQ(platform::duplicate_handle(gone, &out), hs::invalid_handle_error);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(platform::close_handle(gone), hs::invalid_handle_error);
    handle_manager owner(gone);
    EXPECT_THROW((void)owner.duplicate(), tarvik::thread_resource_error);
    owner.release();
}
