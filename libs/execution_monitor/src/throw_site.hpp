// The throw site of an exception thrown through the throw wrapper, in the
// form of a report location.
#ifndef TARVIK_EXECUTION_MONITOR_SRC_THROW_SITE_HPP
#define TARVIK_EXECUTION_MONITOR_SRC_THROW_SITE_HPP

#include <cstddef>

#include <tarvik/exception.hpp>

namespace tarvik::detail {

struct throw_site {
    char const* file = nullptr;      // null: unknown
    std::size_t line = 0;            // 0: unknown
    char const* function = nullptr;  // null: unknown
};

// The recorded site; a line of -1 (no site recorded) reads 0.
inline throw_site throw_site_of(tarvik::exception const& x) noexcept {
    int const line = x.throw_line();
    return {x.throw_file(), line < 0 ? std::size_t{0} : static_cast<std::size_t>(line), x.throw_function()};
}

}  // namespace tarvik::detail

#endif
