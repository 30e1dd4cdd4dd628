// Reservations as inaccessible anonymous mappings.
#include "../address_space.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace heap_test {

std::size_t reservation_unit() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

void* reserve_at(void* address, std::size_t size) {
    void* p = ::mmap(address, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (p != address) {  // a kernel that only takes the address as a hint
        ::munmap(p, size);
        return nullptr;
    }
    return p;
}

void* reserve_anywhere(std::size_t size) {
    void* p = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

void release_reservation(void* base, std::size_t size) { ::munmap(base, size); }

}  // namespace heap_test
