// The scoped guards of the registry's lock and their lock_error values.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "../src/lock_guards.hpp"

namespace te = tarvik::type_erasure::detail;
using s = te::rw_state;

namespace {

// The guard is built inside the try, so its destructor runs while the exception leaves. With
// `lock_twice` the guard has already locked in its constructor, and `lock` asks for the lock
// again. The expected text must begin the message, which `rfind(text, 0) == 0` checks.
template <class Guard>
void expect_lock_error(te::reader_writer_mutex* m, bool lock_twice, int value, const std::string& text) {
    try {
        Guard g(m);
        if (lock_twice) g.lock();
        FAIL() << "no lock_error for " << text;
    } catch (const tarvik::lock_error& e) {
        EXPECT_EQ(e.code().value(), value) << text;
        EXPECT_EQ(std::string(e.what()).rfind(text, 0), 0u) << e.what();
    }
}

}  // namespace

// For both guard kinds, a null mutex gives EPERM and a second lock by the same guard gives
// EDEADLK.
TEST(LockGuards, MisuseThrowsLockErrorWithTheGuardsValueAndText) {
    te::reader_writer_mutex m;
    expect_lock_error<te::unique_lock>(nullptr, false, EPERM, "tarvik unique_lock has no mutex");
    expect_lock_error<te::shared_lock>(nullptr, false, EPERM, "tarvik shared_lock has no mutex");
    expect_lock_error<te::unique_lock>(&m, true, EDEADLK, "tarvik unique_lock owns already the mutex");
    expect_lock_error<te::shared_lock>(&m, true, EDEADLK, "tarvik shared_lock owns already the mutex");
    EXPECT_EQ(m.state(), 0u) << "every guard released its lock while the exception left";
}

TEST(LockGuards, GuardsHoldTheirModeForTheScope) {
    te::reader_writer_mutex m;
    {
        te::unique_lock g(&m);
        EXPECT_TRUE(g.owns_lock());
        EXPECT_TRUE(s::writer_active(m.state()));
    }
    EXPECT_EQ(m.state(), 0u);
    {
        te::shared_lock a(&m);
        // Two shared guards hold the lock at the same time, so the reader count reads 2.
        te::shared_lock b(&m);
        EXPECT_EQ(s::reader_count(m.state()), 2u);
    }
    EXPECT_EQ(m.state(), 0u);
}
