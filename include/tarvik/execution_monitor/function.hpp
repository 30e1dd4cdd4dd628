// tarvik/execution_monitor/function.hpp
//
// `tarvik::function<Signature>`: the type-erased callable wrapper of the
// execution monitor's interfaces. It is `std::function` with one difference:
// calling an empty wrapper throws `tarvik::bad_function_call` (what() text
// "call to empty tarvik::function") through the collection's throw wrapper,
// so the thrown object is also a `tarvik::exception` and a
// `std::bad_function_call`.
#ifndef TARVIK_EXECUTION_MONITOR_FUNCTION_HPP
#define TARVIK_EXECUTION_MONITOR_FUNCTION_HPP

#include <functional>
#include <utility>

#include <tarvik/exception.hpp>
#include <tarvik/exception/config.hpp>

namespace tarvik {

// Visible from every library, so that a catch in the program matches what
// the monitor's library throws.
class TARVIK_EXCEPTION_VISIBLE bad_function_call : public std::bad_function_call {
public:
    char const* what() const noexcept override { return "call to empty tarvik::function"; }
};

template <typename Signature>
class function;

template <typename R, typename... Args>
class function<R(Args...)> : public std::function<R(Args...)> {
    using base = std::function<R(Args...)>;

public:
    using base::base;
    function() noexcept = default;
    function(base f) noexcept : base(std::move(f)) {}  // NOLINT: a std::function converts freely

    // Calls the target; an empty wrapper throws `wrapexcept<bad_function_call>`.
    R operator()(Args... args) const {
        if (!static_cast<bool>(*this)) throw_exception(bad_function_call());
        return base::operator()(std::forward<Args>(args)...);
    }
};

}  // namespace tarvik

#endif  // TARVIK_EXECUTION_MONITOR_FUNCTION_HPP
