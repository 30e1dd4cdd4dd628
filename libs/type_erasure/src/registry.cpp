// The process-wide function registry: an ordered map from signature keys to
// functions behind one reader-writer lock.
#include <cstdint>
#include <map>

#include <tarvik/type_erasure/register_function.hpp>

#include "lock_guards.hpp"
#include "lookup_index.hpp"

namespace tarvik::type_erasure {

namespace detail {
namespace {

// Lexicographic over the record addresses as unsigned numbers; a proper
// prefix orders first. (`<` on unrelated pointers promises no order.)
struct key_less {
    bool operator()(const key_type& a, const key_type& b) const noexcept {
        auto n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t i = 0; i < n; ++i) {
            auto x = reinterpret_cast<std::uintptr_t>(a[i]);
            auto y = reinterpret_cast<std::uintptr_t>(b[i]);
            if (x != y) return x < y;
        }
        return a.size() < b.size();
    }
};

// Constant-initialised, so a lookup of a known key needs no first-use guard
// either. Its entries point into the registry's table.
lookup_index known_keys;

struct registry {
    reader_writer_mutex lock;
    std::map<key_type, function_ptr, key_less> table;

    registry() = default;
    registry(const registry&) = delete;
    registry& operator=(const registry&) = delete;
    // At unload: the index forgets the entries before they are freed.
    ~registry() { known_keys.clear(); }
};

// Created by the first call from any thread (the language makes the
// construction of a function-local static thread-safe; a constructor that
// throws leaves it for the next call to retry), destroyed at unload.
registry& the_registry() {
    static registry r;
    return r;
}

}  // namespace

void register_function_impl(const key_type& key, function_ptr fn) {
    registry& r = the_registry();
    unique_lock guard(&r.lock);
    // Room in the index first: once the table has the entry, nothing may fail.
    known_keys.reserve_one_more();
    // emplace leaves an existing entry alone: the first registration wins.
    auto const [entry, inserted] = r.table.emplace(key, fn);
    if (inserted) known_keys.add(&*entry);
}

function_ptr lookup_function_impl(const key_type& key) {
    // A key registered once keeps its function: found in the index, it needs
    // no lock (see lookup_index.hpp).
    if (const registry_entry* known = known_keys.find(key)) return known->second;
    registry& r = the_registry();
    {
        shared_lock guard(&r.lock);
        auto it = r.table.lower_bound(key);
        if (it != r.table.end() && !key_less{}(key, it->first)) return it->second;
    }
    // Thrown as the plain type, after the lock is released.
    throw bad_any_cast(key);
}

}  // namespace detail
}  // namespace tarvik::type_erasure
