// tarvik/exception/clone_base.hpp
//
// `clone_base`: the polymorphic copy interface of every exception the
// collection throws. A holder of a `clone_base const*` can keep an exception
// beyond its catch block and later rethrow its exact dynamic type.
#ifndef TARVIK_EXCEPTION_CLONE_BASE_HPP
#define TARVIK_EXCEPTION_CLONE_BASE_HPP

#include <tarvik/exception/config.hpp>

namespace tarvik::exception_detail {

class TARVIK_EXCEPTION_VISIBLE clone_base {
public:
    // clone()
    //
    // Returns a new heap copy of the most-derived object; the caller owns it
    // and deletes it through this type. Throws what the allocation or the copy
    // throws (then nothing is leaked).
    virtual clone_base const* clone() const = 0;

    // rethrow()
    //
    // Throws a copy of the most-derived object. Never returns.
    [[noreturn]] virtual void rethrow() const = 0;

    virtual ~clone_base() noexcept = default;

protected:
    clone_base() noexcept = default;
    clone_base(clone_base const&) noexcept = default;
    clone_base& operator=(clone_base const&) noexcept = default;
};

}  // namespace tarvik::exception_detail

#endif  // TARVIK_EXCEPTION_CLONE_BASE_HPP
