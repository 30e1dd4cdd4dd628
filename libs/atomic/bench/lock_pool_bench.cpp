// Two-thread ping-pong: each round trip hands a counter to the other thread
// and back, the waiter sleeping until notified. Through the lock pool, against
// a pthread mutex + condition variable and against std::atomic<int>::wait.
#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <functional>
#include <thread>

#include <tarvik/atomic/lock_pool.hpp>

namespace lp = tarvik::atomics::detail::lock_pool;

namespace {

constexpr int rounds_per_iteration = 1000;

struct pool_channel {
    std::atomic<int> value{0};
    std::size_t hash = std::hash<const void*>{}(&value);

    void wait_for(int expected) {
        void* ls = lp::long_lock(hash);
        void* ws = lp::allocate_wait_state(ls, &value);
        while (value.load(std::memory_order_relaxed) != expected) lp::wait(ls, ws);
        lp::free_wait_state(ls, ws);
        lp::unlock(ls);
    }
    void post(int v) {
        void* ls = lp::long_lock(hash);
        value.store(v, std::memory_order_relaxed);
        lp::notify_one(ls, &value);
        lp::unlock(ls);
    }
};

struct pthread_channel {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t cond = PTHREAD_COND_INITIALIZER;
    int value = 0;

    void wait_for(int expected) {
        pthread_mutex_lock(&mutex);
        while (value != expected) pthread_cond_wait(&cond, &mutex);
        pthread_mutex_unlock(&mutex);
    }
    void post(int v) {
        pthread_mutex_lock(&mutex);
        value = v;
        pthread_cond_signal(&cond);
        pthread_mutex_unlock(&mutex);
    }
};

struct std_atomic_channel {
    std::atomic<int> value{0};

    void wait_for(int expected) {
        for (int v = value.load(); v != expected; v = value.load()) value.wait(v);
    }
    void post(int v) {
        value.store(v);
        value.notify_one();
    }
};

// The main thread posts odd numbers and waits for the following even ones;
// the partner answers each odd number with the next even number.
template <class Channel>
void ping_pong(benchmark::State& state) {
    Channel channel;
    std::atomic<bool> done{false};
    int next = 0;
    std::thread partner([&] {
        for (int expected = 1;; expected += 2) {
            channel.wait_for(expected);
            if (done.load()) return;
            channel.post(expected + 1);
        }
    });
    for (auto _ : state) {
        for (int i = 0; i < rounds_per_iteration; ++i) {
            channel.post(next + 1);
            channel.wait_for(next + 2);
            next += 2;
        }
    }
    done.store(true);
    channel.post(next + 1);
    partner.join();
    state.SetItemsProcessed(state.iterations() * rounds_per_iteration);
}

void BM_round_trip_lock_pool(benchmark::State& s) { ping_pong<pool_channel>(s); }
void BM_round_trip_pthread_mutex_condvar(benchmark::State& s) { ping_pong<pthread_channel>(s); }
void BM_round_trip_std_atomic_wait(benchmark::State& s) { ping_pong<std_atomic_channel>(s); }

BENCHMARK(BM_round_trip_lock_pool)->UseRealTime();
BENCHMARK(BM_round_trip_pthread_mutex_condvar)->UseRealTime();
BENCHMARK(BM_round_trip_std_atomic_wait)->UseRealTime();

}  // namespace
