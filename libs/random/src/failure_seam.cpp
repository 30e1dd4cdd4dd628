// The test seam of the random sources; empty in the library itself.
#include "failure_seam.hpp"

#if defined(TARVIK_RANDOM_FAILURE_SEAM)
#  include <atomic>

namespace tarvik::random::platform {
namespace {
std::atomic<int> injected[3] = {0, 0, 0};
}  // namespace

int seam::take_injected(operation op) noexcept { return injected[static_cast<int>(op)].exchange(0); }

void fail_next(operation op, int error) noexcept { injected[static_cast<int>(op)].store(error); }

}  // namespace tarvik::random::platform
#endif
