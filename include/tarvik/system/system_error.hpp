// tarvik/system/system_error.hpp
//
// `system_error`: the exception that carries an `error_code`. Its what() text
// is composed once, on first use: the what-argument, ": " and the code's
// message (the message alone when the what-argument is empty).
//
// Thrown through the throw wrapper (tarvik/exception.hpp), so a catch for
// system_error, std::runtime_error or tarvik::exception all see it.
#ifndef TARVIK_SYSTEM_SYSTEM_ERROR_HPP
#define TARVIK_SYSTEM_SYSTEM_ERROR_HPP

#include <stdexcept>
#include <string>

#include <tarvik/exception/config.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::system {

class TARVIK_EXCEPTION_VISIBLE system_error : public std::runtime_error {
public:
    // Each constructor stores the what-argument in the base and the code;
    // the composed text starts empty. May throw std::bad_alloc.
    system_error(int value, error_category const& category, char const* what_arg)
        : std::runtime_error(what_arg), code_(value, category) {}
    system_error(int value, error_category const& category, std::string const& what_arg)
        : std::runtime_error(what_arg), code_(value, category) {}
    system_error(int value, error_category const& category)
        : std::runtime_error(""), code_(value, category) {}
    system_error(error_code const& code, char const* what_arg) : std::runtime_error(what_arg), code_(code) {}
    system_error(error_code const& code, std::string const& what_arg)
        : std::runtime_error(what_arg), code_(code) {}
    explicit system_error(error_code const& code) : std::runtime_error(""), code_(code) {}

    // The error carried.
    error_code const& code() const noexcept { return code_; }

    // The composed text, valid while the object lives. Never throws: when the
    // composition fails it returns the bare what-argument. The first call
    // writes a cache, so concurrent first calls on one object are not safe.
    char const* what() const noexcept override {
        if (!what_.empty()) return what_.c_str();
        try {
            what_ = std::runtime_error::what();
            if (!what_.empty()) what_ += ": ";
            what_ += code_.message();
            return what_.c_str();
        } catch (...) {
            return std::runtime_error::what();
        }
    }

private:
    error_code code_;
    mutable std::string what_;  // empty until the first what()
};

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_SYSTEM_ERROR_HPP
