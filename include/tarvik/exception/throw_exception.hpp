// tarvik/exception/throw_exception.hpp
//
// The one road by which the collection throws: `throw_exception(e)` throws
// `wrapexcept<E>`, which is still an `E` (catch clauses for `E` and its bases
// work unchanged), and also a `tarvik::exception` (throw site, attached values)
// and a `clone_base` (polymorphic copy and rethrow).
//
//   tarvik::throw_exception(my_error("text"));     // no throw site
//   TARVIK_THROW_EXCEPTION(my_error("text"));      // records function, file, line
#ifndef TARVIK_EXCEPTION_THROW_EXCEPTION_HPP
#define TARVIK_EXCEPTION_THROW_EXCEPTION_HPP

#include <type_traits>

#include <tarvik/exception/clone_base.hpp>
#include <tarvik/exception/config.hpp>
#include <tarvik/exception/exception.hpp>

namespace tarvik {

// wrapexcept<E>
//
// The thrown form of an `E`. Bases in this order: clone_base, E,
// tarvik::exception; no data of its own. Copies share the attached-value
// container; `clone()` deep-copies it.
template <class E>
class TARVIK_EXCEPTION_VISIBLE wrapexcept : public exception_detail::clone_base,
                                            public E,
                                            public tarvik::exception {
    static_assert(!std::is_base_of<tarvik::exception, E>::value,
                  "wrapexcept: E already carries a throw site; throw it directly");

public:
    // Copies `e`; no container, no throw site (line -1).
    explicit wrapexcept(E const& e) : E(e) {}
    wrapexcept(wrapexcept const&) = default;
    ~wrapexcept() noexcept override = default;

    // A new heap copy with its own deep copy of the attached values. On an
    // exception the half-built copy is freed and the exception passes.
    exception_detail::clone_base const* clone() const override {
        wrapexcept* copy = new wrapexcept(*this);
        try {
            using access = exception_detail::exception_access;
            exception_detail::refcount_ptr<exception_detail::error_info_container> own;
            if (exception_detail::error_info_container* info = access::info(*this)) own = info->clone();
            access::set_throw_site(*copy, throw_function(), throw_file(), throw_line());
            access::set_info(*copy, own.get());
        } catch (...) {
            delete copy;
            throw;
        }
        return copy;
    }

    // Throws a copy that shares this object's container.
    [[noreturn]] void rethrow() const override { throw *this; }
};

// throw_exception(e)
//
// Throws `wrapexcept<E>` built from `e`, with no throw site. Never returns.
template <class E>
[[noreturn]] void throw_exception(E const& e) {
    throw wrapexcept<E>(e);
}

// throw_exception(e, function, file, line)
//
// As above, and records the throw site. `function` and `file` must outlive
// the exception (string literals do). Used by TARVIK_THROW_EXCEPTION.
template <class E>
[[noreturn]] void throw_exception(E const& e, char const* function, char const* file, int line) {
    wrapexcept<E> x(e);
    exception_detail::exception_access::set_throw_site(x, function, file, line);
    throw x;
}

}  // namespace tarvik

// TARVIK_THROW_EXCEPTION(e)
//
// Throws `e` through the wrapper and records the enclosing function's name,
// the source file and the line.
#define TARVIK_THROW_EXCEPTION(e) ::tarvik::throw_exception((e), __func__, __FILE__, __LINE__)

#endif  // TARVIK_EXCEPTION_THROW_EXCEPTION_HPP
