// tarvik/system/error_code.hpp
//
// Error values tied to the category that gives them meaning:
//
//   error_category   an abstract family of error values: a 64-bit identifier,
//                    a name, a message per value
//   error_condition  a portable condition (value, category)
//   error_code       an error as reported (value, category, failed flag)
//
// Categories are compared by identifier, not by address, so copies of the same
// category compiled into different shared libraries agree. A category built
// without an identifier (zero) equals only itself.
//
// Everything here is header code, thread-safe for concurrent readers, and
// never throws except the `std::string` forms of `message` and stream output
// (`os << code` writes "system:2", as the standard library does).
#ifndef TARVIK_SYSTEM_ERROR_CODE_HPP
#define TARVIK_SYSTEM_ERROR_CODE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>

#include <tarvik/system/detail/message_text.hpp>

namespace tarvik::system {

class error_code;
class error_condition;

// error_category
//
// Base of every error category. Derived categories are singletons that live
// for the whole program and are never deleted through this type (hence no
// virtual destructor). The virtual operations below are declared in the order
// their table slots are fixed in.
class error_category {
public:
    error_category(error_category const&) = delete;
    error_category& operator=(error_category const&) = delete;

    // The category's name, e.g. "generic". Never throws.
    virtual char const* name() const noexcept = 0;

    // The portable condition for `value`. Default: (value, *this).
    virtual error_condition default_error_condition(int value) const noexcept;

    // True when `code` belongs to this category and its value is `condition`.
    virtual bool equivalent(error_code const& code, int condition) const noexcept;

    // True when default_error_condition(code) equals `condition`.
    virtual bool equivalent(int code, error_condition const& condition) const noexcept;

    // message(value, buffer, length)
    //
    // Writes the message for `value` into `buffer` (at most `length - 1`
    // characters and a terminating zero) and returns `buffer`, or returns a
    // fixed text. Length 0 leaves the buffer untouched; length 1 stores an
    // empty string. If the string form throws, returns "Message text unavailable".
    // Never throws.
    virtual char const* message(int value, char* buffer, std::size_t length) const noexcept;

    // The message for `value`. May throw std::bad_alloc.
    virtual std::string message(int value) const = 0;

    // Whether `value` denotes a failure. Default: value != 0.
    virtual bool failed(int value) const noexcept { return value != 0; }

    // The 64-bit identifier; 0 when the category has none.
    constexpr std::uint64_t id() const noexcept { return id_; }

    // a == b: with `b` lacking an identifier, true only when both are the same
    // object; otherwise true when the identifiers are equal. Only the right-hand
    // side's identifier selects the rule.
    friend bool operator==(error_category const& a, error_category const& b) noexcept {
        return b.id_ == 0 ? &a == &b : a.id_ == b.id_;
    }
    friend bool operator!=(error_category const& a, error_category const& b) noexcept { return !(a == b); }

protected:
    constexpr error_category() noexcept : id_(0) {}
    constexpr explicit error_category(std::uint64_t id) noexcept : id_(id) {}
    ~error_category() = default;

private:
    std::uint64_t id_;
};

// The accessors of the built-in categories (generic_category.hpp,
// system_category.hpp, both included at the end of this header); declared here
// because clearing a code needs one of them.
inline error_category const& generic_category() noexcept;
inline error_category const& system_category() noexcept;

// error_condition
//
// A portable condition: value, failed flag (computed once, when built) and a
// category that is never null.
class error_condition {
public:
    // Value 0 in the system category, like a default error_code.
    error_condition() noexcept : error_condition(0, system_category()) {}
    // Stores both; the failed flag is category.failed(value). Never throws.
    error_condition(int value, error_category const& category) noexcept { assign(value, category); }

    // As construction, on an existing condition. Never throws.
    void assign(int value, error_category const& category) noexcept {
        value_ = value;
        failed_ = category.failed(value);
        category_ = &category;
    }

    // The stored fields; `operator bool` is the failed flag. Never throw.
    int value() const noexcept { return value_; }
    error_category const& category() const noexcept { return *category_; }
    bool failed() const noexcept { return failed_; }
    explicit operator bool() const noexcept { return failed_; }
    // category().message(value()). May throw std::bad_alloc.
    std::string message() const { return category_->message(value_); }

    // Equal values and equal categories (category rule, lhs on the left).
    friend bool operator==(error_condition const& lhs, error_condition const& rhs) noexcept {
        return lhs.value_ == rhs.value_ && *lhs.category_ == *rhs.category_;
    }
    friend bool operator!=(error_condition const& lhs, error_condition const& rhs) noexcept {
        return !(lhs == rhs);
    }

private:
    int value_;
    bool failed_;
    error_category const* category_;
};

// error_code
//
// An error as an operation reports it. Three words, copied by value. The
// failed flag is the category's `failed(value)` at the last construction or
// assign, and false after clear().
class error_code {
public:
    // Value 0 in the system category, not failed.
    error_code() noexcept { clear(); }
    // Stores both; the failed flag is category.failed(value). Never throws.
    error_code(int value, error_category const& category) noexcept { assign(value, category); }

    // As construction, on an existing code. Never throws.
    void assign(int value, error_category const& category) noexcept {
        value_ = value;
        failed_ = category.failed(value);
        category_ = &category;
    }
    // Value 0 in the system category, not failed.
    void clear() noexcept {
        value_ = 0;
        failed_ = false;
        category_ = &system_category();
    }

    // The stored fields; `operator bool` is the failed flag. Never throw.
    int value() const noexcept { return value_; }
    error_category const& category() const noexcept { return *category_; }
    bool failed() const noexcept { return failed_; }
    explicit operator bool() const noexcept { return failed_; }

    // category().message(value()). May throw std::bad_alloc.
    std::string message() const { return category_->message(value_); }
    // Buffer form of the message; never throws (see error_category::message).
    char const* message(char* buffer, std::size_t length) const noexcept {
        return category_->message(value_, buffer, length);
    }
    // The category's portable condition for this value. Never throws.
    error_condition default_error_condition() const noexcept {
        return category_->default_error_condition(value_);
    }

    // Equal values and equal categories (category rule, lhs on the left).
    friend bool operator==(error_code const& lhs, error_code const& rhs) noexcept {
        return lhs.value_ == rhs.value_ && *lhs.category_ == *rhs.category_;
    }
    friend bool operator!=(error_code const& lhs, error_code const& rhs) noexcept { return !(lhs == rhs); }

    // A code equals a condition when the values are equal and the categories
    // are equal by the category rule, the left operand's category on the left.
    // No mapping is applied: compare code.default_error_condition() with a
    // condition to ask whether the code stands for it.
    friend bool operator==(error_code const& code, error_condition const& condition) noexcept {
        return code.value() == condition.value() && code.category() == condition.category();
    }
    friend bool operator==(error_condition const& condition, error_code const& code) noexcept {
        return condition.value() == code.value() && condition.category() == code.category();
    }
    friend bool operator!=(error_code const& code, error_condition const& condition) noexcept {
        return !(code == condition);
    }
    friend bool operator!=(error_condition const& condition, error_code const& code) noexcept {
        return !(condition == code);
    }

private:
    int value_;
    bool failed_;
    error_category const* category_;
};

// os << code, os << condition
//
// Writes the category's name, a colon and the value, as the standard library
// writes its codes: "system:2", "generic:13". Sets the stream's state as any
// output of a text and a number does; throws only what the stream throws.
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& os, error_code const& code) {
    return os << code.category().name() << ':' << code.value();
}
template <class CharT, class Traits>
std::basic_ostream<CharT, Traits>& operator<<(std::basic_ostream<CharT, Traits>& os,
                                              error_condition const& condition) {
    return os << condition.category().name() << ':' << condition.value();
}

// Default operations of error_category, defined once the records are complete.

inline error_condition error_category::default_error_condition(int value) const noexcept {
    return error_condition(value, *this);
}

inline bool error_category::equivalent(error_code const& code, int condition) const noexcept {
    return *this == code.category() && code.value() == condition;
}

inline bool error_category::equivalent(int code, error_condition const& condition) const noexcept {
    return default_error_condition(code) == condition;
}

inline char const* error_category::message(int value, char* buffer, std::size_t length) const noexcept {
    if (detail::settle_tiny_buffer(buffer, length)) return buffer;
    try {
        std::string text = message(value);
        std::size_t n = text.size() < length - 1 ? text.size() : length - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
        buffer[length - 1] = '\0';
        return buffer;
    } catch (...) {
        return "Message text unavailable";
    }
}

}  // namespace tarvik::system

// A code's clear() and default constructor need the system category.
#include <tarvik/system/generic_category.hpp>
#include <tarvik/system/system_category.hpp>

#endif  // TARVIK_SYSTEM_ERROR_CODE_HPP
