// The test seams of the platform layers: the observer and the planted
// creation failure.
#include "seams.hpp"

#include <atomic>

namespace tarvik::type_erasure::detail::platform {
namespace {
std::atomic<observer> current_observer{nullptr};
std::atomic<int> planted_failure{0};
}  // namespace

void set_observer(observer o) noexcept { current_observer.store(o); }
void fail_next_creation(int error) noexcept { planted_failure.store(error); }

void report(event what, std::intptr_t value) noexcept {
    if (observer o = current_observer.load(std::memory_order_acquire)) o(what, value);
}

int take_creation_failure() noexcept {
    if (planted_failure.load(std::memory_order_relaxed) == 0) return 0;
    return planted_failure.exchange(0);
}

}  // namespace tarvik::type_erasure::detail::platform
