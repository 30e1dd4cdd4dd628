// Compiled only into the test programs, with TARVIK_CHRONO_FAILURE_SEAM defined.
#include "platform_seam.hpp"

#include <mutex>

namespace tarvik::chrono::detail::seam {

namespace {

constexpr int query_count = static_cast<int>(query::count_);

struct failure {
    int error = 0;  // 0: not armed
    int calls = 0;  // remaining failing calls; < 0: unlimited
};

std::mutex lock;  // guards `failures`; taken only while the seam is armed
failure failures[query_count];

bool any_armed() noexcept {
    for (auto const& f : failures)
        if (f.error != 0) return true;
    return false;
}

}  // namespace

std::atomic<bool> armed{false};

void inject_failure(query q, int error, int calls) noexcept {
    std::lock_guard<std::mutex> guard(lock);
    failures[static_cast<int>(q)] = calls == 0 ? failure{} : failure{error, calls};
    armed.store(any_armed(), std::memory_order_relaxed);
}

void clear_failures() noexcept {
    std::lock_guard<std::mutex> guard(lock);
    for (auto& f : failures) f = failure{};
    armed.store(false, std::memory_order_relaxed);
}

int take_failure(query q) noexcept {
    std::lock_guard<std::mutex> guard(lock);
    failure& f = failures[static_cast<int>(q)];
    int error = f.error;
    if (error != 0 && f.calls > 0 && --f.calls == 0) {
        f = failure{};
        armed.store(any_armed(), std::memory_order_relaxed);
    }
    return error;
}

}  // namespace tarvik::chrono::detail::seam
