// The regions the memory layer has mapped, keyed by their base address.
// Linux merges neighbouring mappings into one and lets munmap cut any page
// range, so the layer remembers each region itself: that is what makes
// "release whole regions only" hold. The table lives in its own mappings and
// never calls malloc, because the allocator above may be the process's malloc.
#ifndef TARVIK_CONTAINER_SRC_POSIX_REGION_REGISTRY_HPP
#define TARVIK_CONTAINER_SRC_POSIX_REGION_REGISTRY_HPP

#include <cstddef>
#include <cstdint>

namespace tarvik::container::platform::posix {

// Open addressing with linear probing; a removed entry leaves a tombstone so
// probe chains stay intact. Not synchronised: the caller holds a lock.
class region_registry {
public:
    // Makes room for one more region; false when the table cannot grow.
    bool reserve_one() noexcept;
    // Records a region; reserve_one() must have succeeded before.
    void insert(std::uintptr_t base, std::size_t size) noexcept;
    // The size of the region at `base`, or 0 when there is none.
    std::size_t find(std::uintptr_t base) const noexcept;
    // Forgets the region at `base`.
    void erase(std::uintptr_t base) noexcept;

private:
    struct entry {
        std::uintptr_t base;  // 0: empty; tombstone_base: removed
        std::size_t size;
    };
    static constexpr std::uintptr_t tombstone_base = 1;  // never a page address

    std::size_t slot_of(std::uintptr_t base) const noexcept;
    bool rehash(std::size_t new_capacity) noexcept;

    entry* entries_ = nullptr;
    std::size_t capacity_ = 0;  // a power of two, or 0
    std::size_t used_ = 0;      // live entries and tombstones
    std::size_t live_ = 0;
};

}  // namespace tarvik::container::platform::posix

#endif
