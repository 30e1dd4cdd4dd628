// The reader-writer lock with real threads; its semaphore releases are
// observed through the platform seam.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "../src/reader_writer_mutex.hpp"

#include <tarvik/type_erasure/thread_errors.hpp>

namespace te = tarvik::type_erasure::detail;
namespace platform = te::platform;
using s = te::rw_state;

namespace {

// Releases arrive from several threads, so the list is guarded by this mutex.
std::mutex releases_mutex;
std::vector<std::pair<platform::event, std::intptr_t>> releases;

void record(platform::event what, std::intptr_t value) {
    std::lock_guard<std::mutex> g(releases_mutex);
    releases.emplace_back(what, value);
}

struct Observed : ::testing::Test {
    void SetUp() override {
        releases.clear();
        platform::set_observer(&record);
    }
    void TearDown() override { platform::set_observer(nullptr); }
    // Returns the events recorded since the previous call and empties the list in one step under
    // the mutex.
    static std::vector<std::pair<platform::event, std::intptr_t>> taken() {
        std::lock_guard<std::mutex> g(releases_mutex);
        return std::exchange(releases, {});
    }
};

// Polls every 200 microseconds with no time limit, so a state that never comes leaves the test
// waiting.
template <class Pred>
void wait_until(Pred pred) {
    while (!pred()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

constexpr auto wake = platform::event::release_wake;
constexpr auto writer = platform::event::release_writer;

}  // namespace

// When the last reader leaves, the writer semaphore gets 1, and then the wake semaphore gets one
// unit per queued reader plus one that the writer's wait-for-both takes along with its writer
// unit; here that is 1 + 1 = 2.
TEST_F(Observed, TheLastReaderWakesTheQueuedWriterAndTheReaderBehindIt) {
    te::reader_writer_mutex m;
    m.lock_shared();
    m.lock_shared();  // two readers inside
    std::atomic<int> writer_done{0}, reader_done{0};
    std::thread w([&] {
        m.lock();
        writer_done = 1;
        m.unlock();
    });
    // The writer counts as waiting, which also marks a writer pending for readers that arrive
    // later.
    wait_until([&] { return s::writers_waiting(m.state()) == 1; });
    EXPECT_TRUE(s::writer_pending(m.state()));
    std::thread r([&] {  // arrives after the writer: must queue, not join
        m.lock_shared();
        reader_done = 1;
        m.unlock_shared();
    });
    // The late reader is queued, while the two readers inside are still counted.
    wait_until([&] { return s::readers_waiting(m.state()) == 1; });
    EXPECT_EQ(s::reader_count(m.state()), 2u);

    m.unlock_shared();
    EXPECT_TRUE(taken().empty()) << "a reader that is not the last wakes nobody";
    m.unlock_shared();
    auto first = taken();
    // At least two events are required and only the first two are compared, so later releases by
    // the woken threads do not affect the check.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(first[0], std::make_pair(writer, std::intptr_t{1}));
    EXPECT_EQ(first[1], std::make_pair(wake, std::intptr_t{2}))
        << "one queued reader plus one for the writer";
    w.join();
    r.join();
    EXPECT_EQ(writer_done + reader_done, 2);
    EXPECT_EQ(m.state(), 0u);
}

TEST_F(Observed, ALeavingWriterWakesAllQueuedReadersAtOnce) {
    te::reader_writer_mutex m;
    m.lock();
    constexpr int readers = 5;
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back([&] {
            m.lock_shared();
            m.unlock_shared();
        });
    // All five readers queue behind the writer, and one `unlock` releases the wake semaphore by 5,
    // their number, in a single call.
    wait_until([&] { return s::readers_waiting(m.state()) == readers; });
    m.unlock();
    auto first = taken();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0], std::make_pair(wake, std::intptr_t{readers}));
    for (auto& t : threads) t.join();
    // No writer waited, so none of the later events, including the readers' own unlocks, may
    // release the writer semaphore.
    for (auto& e : taken()) EXPECT_NE(e.first, writer) << "no writer waited";
    EXPECT_EQ(m.state(), 0u);
}

// In one thread the shared locks never block, so the count fills up to `max_readers`. The next
// `lock_shared` throws a lock_error with value 0 instead of passing the limit, and the state word
// stays as it was.
TEST(ReaderWriterMutex, FullReaderCountThrowsLockErrorAndLeavesTheState) {
    te::reader_writer_mutex m;
    for (std::uint32_t i = 0; i < s::max_readers; ++i) m.lock_shared();
    std::uint32_t before = m.state();
    try {
        m.lock_shared();
        FAIL() << "no lock_error";
    } catch (const tarvik::lock_error& e) {
        EXPECT_EQ(e.code().value(), 0);
        EXPECT_EQ(std::string(e.what()).rfind("tarvik::lock_error", 0), 0u) << e.what();
    }
    EXPECT_EQ(m.state(), before);
    for (std::uint32_t i = 0; i < s::max_readers; ++i) m.unlock_shared();
    EXPECT_EQ(m.state(), 0u);
}

// The single reader holds the lock, so each writer thread queues. Once `max_writers_waiting`
// writers wait, a further `lock` throws at once without touching the state. Releasing the reader
// then lets the queued writers through one after another.
TEST(ReaderWriterMutex, AWriterBeyond127WaitingThrowsLockError) {
    te::reader_writer_mutex m;
    m.lock_shared();
    std::vector<std::thread> writers;
    for (std::uint32_t i = 0; i < s::max_writers_waiting; ++i)
        writers.emplace_back([&] {
            m.lock();
            m.unlock();
        });
    wait_until([&] { return s::writers_waiting(m.state()) == s::max_writers_waiting; });
    std::uint32_t before = m.state();
    EXPECT_THROW(m.lock(), tarvik::lock_error);
    EXPECT_EQ(m.state(), before);
    m.unlock_shared();  // the writers pass one after another
    for (auto& t : writers) t.join();
    EXPECT_EQ(m.state(), 0u);
}

// The planted ENOMEM makes semaphore creation in the constructor fail; the exception carries
// EAGAIN, not the planted code.
TEST(ReaderWriterMutex, ASemaphoreThatCannotBeCreatedThrowsThreadResourceError) {
    platform::fail_next_creation(ENOMEM);
    try {
        te::reader_writer_mutex m;
        FAIL() << "no thread_resource_error";
    } catch (const tarvik::thread_resource_error& e) {
        EXPECT_EQ(e.code().value(), EAGAIN);
        EXPECT_EQ(std::string(e.what()).rfind("tarvik::thread_resource_error", 0), 0u) << e.what();
    }
}

// Each side counts itself while inside the lock and checks the other counter. A reader must never
// see a writer inside, and a writer must see neither another writer nor a reader. 3 writers × 500
// increments give 1500.
TEST(ReaderWriterMutex, ReadersAndWritersExcludeEachOtherUnderStress) {
    te::reader_writer_mutex m;
    std::atomic<int> readers_inside{0}, writers_inside{0};
    std::atomic<bool> broken{false};
    long shared_value = 0;  // written by writers only, under the lock
    auto reader = [&] {
        for (int i = 0; i < 3000; ++i) {
            m.lock_shared();
            readers_inside.fetch_add(1);
            if (writers_inside.load() != 0) broken = true;
            volatile long seen = shared_value;
            (void)seen;
            readers_inside.fetch_sub(1);
            m.unlock_shared();
        }
    };
    auto writer_fn = [&] {
        for (int i = 0; i < 500; ++i) {
            m.lock();
            if (writers_inside.fetch_add(1) != 0 || readers_inside.load() != 0) broken = true;
            ++shared_value;
            writers_inside.fetch_sub(1);
            m.unlock();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i) threads.emplace_back(reader);
    for (int i = 0; i < 3; ++i) threads.emplace_back(writer_fn);
    for (auto& t : threads) t.join();
    EXPECT_FALSE(broken.load());
    EXPECT_EQ(shared_value, 1500);
    EXPECT_EQ(m.state(), 0u);
}

// Each of the 20 rounds measures how long `lock` waits while readers keep coming in, with a limit
// of 5 seconds per round.
TEST(ReaderWriterMutex, AWriterIsNotStarvedByAStreamOfReaders) {
    te::reader_writer_mutex m;
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    // Readers overlap so the lock is never free for long.
    for (int i = 0; i < 6; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                m.lock_shared();
                std::this_thread::yield();
                m.unlock_shared();
            }
        });
    // Gives the readers time to start before the writer rounds begin.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int round = 0; round < 20; ++round) {
        auto start = std::chrono::steady_clock::now();
        m.lock();
        auto waited = std::chrono::steady_clock::now() - start;
        m.unlock();
        // Bounded: the readers inside drain and new ones queue behind.
        EXPECT_LT(waited, std::chrono::seconds(5)) << "round " << round;
    }
    stop = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(m.state(), 0u);
}
