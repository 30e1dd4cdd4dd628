// The registry's read index: a hash table over the registry's entries that
// lookups search without taking the lock.
//
// Why a lookup may skip the lock here: an entry, once in the registry, is
// never removed or replaced while the library is loaded, so the function a
// key was found with is the function every later lookup of that key must
// return. Only keys the index does not (yet) know take the locked way
// through the ordered table, which stays the registry's single source of
// truth; a registration that is running when the index misses is either seen
// there or ordered after the lookup, as with the lock alone.
//
// Layout: open addressing with linear probing over a power-of-two array of
// pointers to the ordered table's entries (whose nodes never move). A slot
// goes from null to an entry once and never changes again.
//
// Invariant: at most half the slots of the current table are in use.
// Invariant: every entry in a slot is in the ordered table, fully built
//            before its pointer was stored (release; readers load acquire).
// Invariant: a table that was current once stays allocated until the index
//            is destroyed (a reader may still be probing it).
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_LOOKUP_INDEX_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_LOOKUP_INDEX_HPP

#include <atomic>
#include <cstddef>
#include <utility>

#include <tarvik/type_erasure/register_function.hpp>

namespace tarvik::type_erasure::detail {

using registry_entry = std::pair<const key_type, function_ptr>;

class lookup_index {
public:
    // Empty. Trivially destructible: its owner calls `clear()` (a static
    // index then needs nothing at exit).
    constexpr lookup_index() noexcept = default;
    lookup_index(const lookup_index&) = delete;
    lookup_index& operator=(const lookup_index&) = delete;

    // The entry whose key equals `key`, or null when the index has none.
    // Any thread, any time, without a lock; never throws.
    const registry_entry* find(const key_type& key) const noexcept;

    // Makes room for one more entry, so that the `add` that follows cannot
    // fail. Throws std::bad_alloc, leaving the index unchanged. Writers only,
    // one at a time (under the registry's exclusive lock).
    void reserve_one_more();

    // Adds an entry of the ordered table after `reserve_one_more`. Writers
    // only, one at a time. Never throws.
    void add(const registry_entry* entry) noexcept;

    // Frees every table and empties the index, before the entries go away.
    // Only when no other thread uses the index. Never throws.
    void clear() noexcept;

private:
    struct table;

    static std::size_t hash(const key_type& key) noexcept;
    static void place(table& t, const registry_entry* entry) noexcept;

    std::atomic<table*> current_{nullptr};  // what readers probe; null while empty
    std::size_t entries_ = 0;               // slots in use in the current table
};

}  // namespace tarvik::type_erasure::detail

#endif  // TARVIK_LIBS_TYPE_ERASURE_SRC_LOOKUP_INDEX_HPP
