// Registry lookups per second with 1, 4 and 8 threads, against the same
// ordered map under std::shared_mutex.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <mutex>
#include <shared_mutex>

#include <tarvik/type_erasure.hpp>

namespace te = tarvik::type_erasure;
using te::detail::function_ptr;
using te::detail::key_type;

namespace {

// Each N gives a distinct type, so the eight typeid addresses act as separate key parts.
template <int N>
struct T {};
// One target is registered for every key, so only the lookup itself is measured.
void fn() {}

// 64 two-argument keys over 8 types, registered in both registries.
const std::type_info* const types[] = {&typeid(T<0>), &typeid(T<1>), &typeid(T<2>), &typeid(T<3>),
                                       &typeid(T<4>), &typeid(T<5>), &typeid(T<6>), &typeid(T<7>)};
constexpr int key_count = 64;

// The first part is i % 8 and the second is i / 8, so 0..63 covers all 64 ordered pairs once. For
// example, i = 10 gives {T<2>, T<1>}.
key_type key(int i) { return key_type{types[i % 8], types[i / 8]}; }

// Keys are compared element by element through their type_info addresses. When one key is a prefix
// of the other, the shorter one sorts first.
struct address_less {
    bool operator()(const key_type& a, const key_type& b) const noexcept {
        auto n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            auto x = reinterpret_cast<std::uintptr_t>(a[i]), y = reinterpret_cast<std::uintptr_t>(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

struct peer_registry {
    std::shared_mutex mutex;
    std::map<key_type, function_ptr, address_less> table;
    // A shared lock lets readers run together. find() relies on keys() having inserted every key
    // that is looked up.
    function_ptr lookup(const key_type& k) {
        std::shared_lock<std::shared_mutex> g(mutex);
        return table.find(k)->second;
    }
};

peer_registry& peer() {
    static peer_registry p;
    return p;
}

// The lambda runs once and fills both registries before any benchmark reads from them. The array
// is kept for the whole run.
const key_type* keys() {
    static const key_type* all = [] {
        auto* k = new key_type[key_count];
        for (int i = 0; i < key_count; ++i) {
            k[i] = key(i);
            te::detail::register_function_impl(k[i], &fn);
            peer().table.emplace(k[i], &fn);
        }
        return k;
    }();
    return all;
}

void BM_lookup_tarvik_registry(benchmark::State& state) {
    const key_type* k = keys();
    // Each thread starts 7 keys further along, so thread 2 starts at 14. Masking with key_count -
    // 1 wraps the index because 64 is a power of two.
    int i = static_cast<int>(state.thread_index()) * 7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(te::detail::lookup_function_impl(k[i++ & (key_count - 1)]));
    }
    // Reporting items turns the result into a rate of lookups.
    state.SetItemsProcessed(state.iterations());
}

void BM_lookup_map_under_shared_mutex(benchmark::State& state) {
    const key_type* k = keys();
    peer_registry& p = peer();
    int i = static_cast<int>(state.thread_index()) * 7;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p.lookup(k[i++ & (key_count - 1)]));
    }
    state.SetItemsProcessed(state.iterations());
}

// Real time lets runs with 1, 4 and 8 threads be compared by wall time.
BENCHMARK(BM_lookup_tarvik_registry)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();
BENCHMARK(BM_lookup_map_under_shared_mutex)->Threads(1)->Threads(4)->Threads(8)->UseRealTime();

}  // namespace
