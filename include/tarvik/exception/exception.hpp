// tarvik/exception/exception.hpp
//
// `tarvik::exception`: the part of every thrown wrapper that carries the throw
// site and a container of attached information values.
//
// The container is shared between plain copies of one exception (the copy the
// language runtime makes while throwing, `rethrow()` copies) and counted with a
// plain integer: one exception object and its plain copies stay on one thread
// at a time. `clone()` of the wrapper gives the clone a deep copy of its own.
#ifndef TARVIK_EXCEPTION_EXCEPTION_HPP
#define TARVIK_EXCEPTION_EXCEPTION_HPP

#include <memory>
#include <string>
#include <typeinfo>

#include <tarvik/exception/config.hpp>

namespace tarvik {
class exception;
}

namespace tarvik::exception_detail {

// One attached value. Its type supplies the text it shows in a report.
class TARVIK_EXCEPTION_VISIBLE error_info_base {
public:
    // The value's text in a report. May throw (allocation).
    virtual std::string name_value_text() const = 0;
    // A new copy owned by the caller. May throw (allocation).
    virtual error_info_base* clone() const = 0;
    virtual ~error_info_base() noexcept = default;

protected:
    error_info_base() noexcept = default;
    error_info_base(error_info_base const&) = default;
    error_info_base& operator=(error_info_base const&) = default;
};

template <class T>
class refcount_ptr;
struct exception_access;

// The attached values of one exception, keyed by the type identity of each
// value. The only implementation lives in error_info_container_impl.hpp.
class TARVIK_EXCEPTION_VISIBLE error_info_container {
public:
    // attached_text(header)
    //
    // With a non-null `header`, rebuilds the cached text as `header` followed by
    // the `name_value_text()` of every value in key order; with a null header
    // leaves the cache alone. Returns the cached text, valid until the next
    // rebuild or `set`. May throw (allocation).
    virtual char const* attached_text(char const* header) const = 0;
    // The value attached under `type`, or an empty pointer.
    virtual std::shared_ptr<error_info_base> get(std::type_info const& type) const = 0;
    // Attaches `value` under `type` (replacing an earlier one) and empties the
    // cached text. May throw (allocation).
    virtual void set(std::shared_ptr<error_info_base> const& value, std::type_info const& type) = 0;
    // Counts one more owner.
    virtual void add_ref() const = 0;
    // Counts one owner less; destroys the container and returns true when that
    // was the last one.
    virtual bool release() const = 0;
    // A new container holding independent copies of every value, with one
    // owner counted for the returned pointer. May throw (allocation).
    virtual refcount_ptr<error_info_container> clone() const = 0;

protected:
    // Containers are destroyed only by `release()`.
    ~error_info_container() noexcept = default;
};

// Owning pointer to a counted object (add_ref/release). Null is allowed on
// either side of every operation.
template <class T>
class refcount_ptr {
public:
    refcount_ptr() noexcept = default;
    refcount_ptr(refcount_ptr const& other) noexcept { adopt(other.px_); }
    refcount_ptr& operator=(refcount_ptr const& other) noexcept {
        adopt(other.px_);
        return *this;
    }
    ~refcount_ptr() noexcept { release(); }

    // Holds `px` with one more owner counted on it and gives up the count on
    // the object held before. Assigning the object already held changes nothing.
    void adopt(T* px) noexcept {
        if (px == px_) return;
        if (px) px->add_ref();
        release();
        px_ = px;
    }
    // The object held, or null. Never throws.
    T* get() const noexcept { return px_; }

private:
    void release() noexcept {
        if (px_ && px_->release()) px_ = nullptr;
    }

    T* px_ = nullptr;
};

}  // namespace tarvik::exception_detail

namespace tarvik {

// The throw site and attached values of a thrown exception. Abstract: only the
// wrapper of throw_exception.hpp derives from it.
class TARVIK_EXCEPTION_VISIBLE exception {
public:
    // Name of the function that threw, or null when no site was recorded.
    char const* throw_function() const noexcept { return throw_function_; }
    // Source file of the throw, or null.
    char const* throw_file() const noexcept { return throw_file_; }
    // Line of the throw, or -1 when no site was recorded.
    int throw_line() const noexcept { return throw_line_; }

protected:
    exception() noexcept = default;
    exception(exception const&) noexcept = default;  // shares the container
    exception& operator=(exception const&) noexcept = default;
    virtual ~exception() noexcept = 0;

private:
    friend struct exception_detail::exception_access;

    mutable exception_detail::refcount_ptr<exception_detail::error_info_container> info_;
    mutable char const* throw_function_ = nullptr;
    mutable char const* throw_file_ = nullptr;
    mutable int throw_line_ = -1;
};

inline exception::~exception() noexcept = default;

}  // namespace tarvik

namespace tarvik::exception_detail {

// Reads and writes the parts of a `tarvik::exception` that only the throw
// wrapper and the libraries that report exceptions touch.
struct exception_access {
    // The attached-value container, or null while nothing is attached.
    static error_info_container* info(tarvik::exception const& x) noexcept { return x.info_.get(); }
    // Makes `x` hold `c` (counting one more owner on it; null detaches).
    static void set_info(tarvik::exception const& x, error_info_container* c) noexcept { x.info_.adopt(c); }
    // Records the throw site of `x`; `function` and `file` are not copied and
    // must outlive it (string literals do). Never throws.
    static void set_throw_site(tarvik::exception const& x, char const* function, char const* file,
                               int line) noexcept {
        x.throw_function_ = function;
        x.throw_file_ = file;
        x.throw_line_ = line;
    }
};

}  // namespace tarvik::exception_detail

#endif  // TARVIK_EXCEPTION_EXCEPTION_HPP
