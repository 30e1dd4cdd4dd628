/*
 * Keeps a chain of tagged holders, each owning the next; erasing by tag rebuilds the chain from
 * its end backwards, unlinking every holder whose tag matches.
 */
#include <tarvik/execution_monitor/execution_monitor.hpp>

namespace tarvik::detail {

translator_holder_base::translator_holder_base(base_ptr next, unit_test::const_string tag)
    : next_(std::move(next)), tag_(tag.begin(), tag.end()) {}

translator_holder_base::~translator_holder_base() = default;

translator_holder_base::base_ptr translator_holder_base::erase(base_ptr self,
                                                               unit_test::const_string tag) noexcept {
    if (next_) next_ = next_->erase(next_, tag);
    unit_test::const_string const own(tag_.data(), tag_.data() + tag_.size());
    // Example: chain A(x), B(y), C(x), erase x: C gives null, B keeps itself, A gives B.
    return own == tag ? next_ : self;
}

}  // namespace tarvik::detail
