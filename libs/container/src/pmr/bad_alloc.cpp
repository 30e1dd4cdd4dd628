/*
 * Reports memory exhaustion by throwing a private std::bad_alloc subclass whose what() returns a
 * fixed text.
 */
#include "bad_alloc.hpp"

#include <new>

namespace tarvik::container::pmr::detail {

namespace {
class bad_allocation final : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};
}  // namespace

void throw_bad_alloc() { throw bad_allocation(); }

}  // namespace tarvik::container::pmr::detail
