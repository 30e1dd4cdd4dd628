/*
 * Fences a region with one reservation unit below and one above; the destructor gives back only
 * the sides that reserve_at actually reserved.
 */
#include "address_space.hpp"

namespace heap_test {

region_fence::region_fence(void* base, std::size_t size)
    : below_(reserve_at(static_cast<char*>(base) - reservation_unit(), reservation_unit())),
      above_(reserve_at(static_cast<char*>(base) + size, reservation_unit())) {}

region_fence::~region_fence() {
    if (below_ != nullptr) release_reservation(below_, reservation_unit());
    if (above_ != nullptr) release_reservation(above_, reservation_unit());
}

}  // namespace heap_test
