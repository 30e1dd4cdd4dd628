#include "lookup_index.hpp"

#include <cstdint>
#include <new>

namespace tarvik::type_erasure::detail {
namespace {

constexpr std::size_t first_capacity = 16;  // slots of the first table; a power of two
// Fibonacci hashing: the golden-ratio multiplier of the word size.
constexpr std::size_t multiplier = sizeof(std::size_t) == 8 ? static_cast<std::size_t>(0x9E3779B97F4A7C15ull)
                                                            : static_cast<std::size_t>(0x9E3779B9u);
constexpr unsigned half_word = sizeof(std::size_t) * 4;

}  // namespace

// One array of slots. Tables are chained newest first through `older`, so
// that the index can free them all at the end.
// The slots follow the header in the same allocation.
struct lookup_index::table {
    using slot = std::atomic<const registry_entry*>;

    table* older;
    std::size_t mask;  // capacity - 1
    slot* slots;       // `mask + 1` of them, just after this header

    static table* make(std::size_t capacity, table* older) {
        static_assert(sizeof(table) % alignof(slot) == 0);
        void* const memory = ::operator new(sizeof(table) + capacity * sizeof(slot));
        auto* const t = new (memory) table{older, capacity - 1, nullptr};
        t->slots = reinterpret_cast<slot*>(static_cast<unsigned char*>(memory) + sizeof(table));
        for (std::size_t i = 0; i < capacity; ++i) new (&t->slots[i]) slot(nullptr);
        return t;
    }
};

void lookup_index::clear() noexcept {
    for (table* t = current_.exchange(nullptr, std::memory_order_relaxed); t != nullptr;) {
        table* const older = t->older;
        ::operator delete(t);  // slots and header are trivially destructible
        t = older;
    }
    entries_ = 0;
}

std::size_t lookup_index::hash(const key_type& key) noexcept {
    std::size_t h = key.size();
    for (const std::type_info* element : key)
        h = (h ^ reinterpret_cast<std::uintptr_t>(element)) * multiplier;
    return h ^ (h >> half_word);
}

const registry_entry* lookup_index::find(const key_type& key) const noexcept {
    const table* const t = current_.load(std::memory_order_acquire);
    if (t == nullptr) return nullptr;
    for (std::size_t i = hash(key) & t->mask;; i = (i + 1) & t->mask) {
        const registry_entry* const entry = t->slots[i].load(std::memory_order_acquire);
        if (entry == nullptr) return nullptr;
        if (entry->first == key) return entry;
    }
}

void lookup_index::place(table& t, const registry_entry* entry) noexcept {
    std::size_t i = hash(entry->first) & t.mask;
    while (t.slots[i].load(std::memory_order_relaxed) != nullptr) i = (i + 1) & t.mask;
    t.slots[i].store(entry, std::memory_order_release);
}

void lookup_index::reserve_one_more() {
    table* const old = current_.load(std::memory_order_relaxed);
    std::size_t const capacity = old == nullptr ? 0 : old->mask + 1;
    if (2 * (entries_ + 1) <= capacity) return;
    table* const grown = table::make(capacity == 0 ? first_capacity : 2 * capacity, old);
    if (old != nullptr) {
        for (std::size_t i = 0; i <= old->mask; ++i) {
            if (const registry_entry* entry = old->slots[i].load(std::memory_order_relaxed))
                place(*grown, entry);
        }
    }
    current_.store(grown, std::memory_order_release);
}

void lookup_index::add(const registry_entry* entry) noexcept {
    place(*current_.load(std::memory_order_relaxed), entry);
    ++entries_;
}

}  // namespace tarvik::type_erasure::detail
