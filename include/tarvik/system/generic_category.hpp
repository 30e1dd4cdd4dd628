// tarvik/system/generic_category.hpp
//
// The generic category: the C run-time's errno values, name "generic".
// One instance per shared library that includes this header (built at
// compile time, never destroyed); copies agree through their identifier.
#ifndef TARVIK_SYSTEM_GENERIC_CATEGORY_HPP
#define TARVIK_SYSTEM_GENERIC_CATEGORY_HPP

#include <cstddef>
#include <cstring>
#include <string>

#include <tarvik/system/detail/message_text.hpp>
#include <tarvik/system/error_code.hpp>

namespace tarvik::system::detail {

class generic_error_category final : public error_category {
public:
    static constexpr std::uint64_t category_id = 0xB2AB117A257EDF0DULL;

    constexpr generic_error_category() noexcept : error_category(category_id) {}

    char const* name() const noexcept override { return "generic"; }

    // strerror(value), or "Unknown error" when the run-time has no text. May
    // throw std::bad_alloc.
    std::string message(int value) const override {
        char const* text = std::strerror(value);
        return text ? text : "Unknown error";
    }

    // As the string form, written into `buffer` (see error_category). Never
    // throws.
    char const* message(int value, char* buffer, std::size_t length) const noexcept override {
        if (settle_tiny_buffer(buffer, length)) return buffer;
        char const* text = std::strerror(value);
        if (!text) return "Unknown error";
        std::strncpy(buffer, text, length - 1);
        buffer[length - 1] = '\0';
        return buffer;
    }
};

}  // namespace tarvik::system::detail

namespace tarvik::system {

// generic_category()
//
// The generic category of this library. Never throws; thread-safe.
inline error_category const& generic_category() noexcept {
    static constexpr detail::generic_error_category instance;
    return instance;
}

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_GENERIC_CATEGORY_HPP
