/*
 * Keeps region sizes in a power-of-two hash table whose memory is mapped straight from the system.
 * reserve_one must run before each insert so the table stays at most half full, counting
 * tombstones, which is what lets every probe loop below end at an empty slot.
 */
#include "region_registry.hpp"

#include <sys/mman.h>

namespace tarvik::container::platform::posix {

namespace {
constexpr std::size_t initial_capacity = 512;  // one page of entries on x86-64 is 256
}  // namespace

std::size_t region_registry::slot_of(std::uintptr_t base) const noexcept {
    // Region bases are page multiples: drop the zero bits, then mix.
    std::uint64_t key = static_cast<std::uint64_t>(base >> 12) * 0x9E3779B97F4A7C15ull;
    // The product's bits from 20 up pick the slot: with 512 slots, bits 20 to 28.
    return static_cast<std::size_t>(key >> 20) & (capacity_ - 1);
}

bool region_registry::rehash(std::size_t new_capacity) noexcept {
    void* memory = ::mmap(nullptr, new_capacity * sizeof(entry), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // On failure the old table stays as it was, entries and counts alike.
    if (memory == MAP_FAILED) return false;
    entry* old = entries_;
    const std::size_t old_capacity = capacity_;
    entries_ = static_cast<entry*>(memory);
    capacity_ = new_capacity;
    used_ = 0;
    live_ = 0;
    for (std::size_t i = 0; i < old_capacity; ++i) {
        // Only live entries are carried over, so a rehash also clears tombstones; bases 0 and 1
        // are skipped.
        if (old[i].base > tombstone_base) insert(old[i].base, old[i].size);
    }
    if (old) ::munmap(old, old_capacity * sizeof(entry));
    return true;
}

bool region_registry::reserve_one() noexcept {
    // Keep the table at most half full, counting tombstones.
    if ((used_ + 1) * 2 <= capacity_) return true;
    // Grows until live entries plus one fill at most a quarter of the table. For example, 200 live
    // entries and 56 tombstones in 512 slots trigger growth, and since 201 * 4 = 804 > 512 the
    // table doubles once to 1024. With few live entries, the table is rebuilt at its own size.
    std::size_t wanted = capacity_ == 0 ? initial_capacity : capacity_;
    while ((live_ + 1) * 4 > wanted) wanted *= 2;
    return rehash(wanted);
}

void region_registry::insert(std::uintptr_t base, std::size_t size) noexcept {
    for (std::size_t i = slot_of(base);; i = (i + 1) & (capacity_ - 1)) {
        if (entries_[i].base == 0 || entries_[i].base == tombstone_base) {
            if (entries_[i].base == 0) ++used_;
            entries_[i] = {base, size};
            ++live_;
            return;
        }
    }
}

std::size_t region_registry::find(std::uintptr_t base) const noexcept {
    if (capacity_ == 0) return 0;
    for (std::size_t i = slot_of(base);; i = (i + 1) & (capacity_ - 1)) {
        if (entries_[i].base == 0) return 0;
        if (entries_[i].base == base) return entries_[i].size;
    }
}

void region_registry::erase(std::uintptr_t base) noexcept {
    if (capacity_ == 0) return;
    for (std::size_t i = slot_of(base);; i = (i + 1) & (capacity_ - 1)) {
        if (entries_[i].base == 0) return;
        if (entries_[i].base == base) {
            // A tombstone, not an empty slot, so a later entry whose probe passed this slot stays
            // findable; used_ keeps counting it.
            entries_[i].base = tombstone_base;
            --live_;
            return;
        }
    }
}

}  // namespace tarvik::container::platform::posix
