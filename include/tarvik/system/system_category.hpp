// tarvik/system/system_category.hpp
//
// The system category: the operating system's error numbers, name "system".
// On POSIX systems these are errno values, each its own portable condition
// in the generic category. On Windows they are the system's error numbers
// (GetLastError values); the table of detail/windows_error_mapping.hpp gives
// their portable conditions, and a number outside it stays in the system
// category. One instance per shared library that includes this header (built
// at compile time, never destroyed); copies agree through their identifier.
//
// Message texts end without line breaks and without one trailing full stop;
// a value the system has no text for reads "Unknown error (<value>)".
#ifndef TARVIK_SYSTEM_SYSTEM_CATEGORY_HPP
#define TARVIK_SYSTEM_SYSTEM_CATEGORY_HPP

#include <cstddef>
#include <cstring>
#include <string>

#include <tarvik/system/config.hpp>
#include <tarvik/system/detail/message_text.hpp>
#include TARVIK_SYSTEM_PLATFORM_ERROR_TEXT
#include <tarvik/system/error_code.hpp>
#include <tarvik/system/generic_category.hpp>

namespace tarvik::system::detail {

class system_error_category final : public error_category {
public:
    static constexpr std::uint64_t category_id = 0x8FAFD21E25C5E09BULL;

    constexpr system_error_category() noexcept : error_category(category_id) {}

    char const* name() const noexcept override { return "system"; }

    error_condition default_error_condition(int value) const noexcept override;

    // The system's text for `value`, trimmed; the fallback text when the system
    // has none. May throw std::bad_alloc.
    std::string message(int value) const override {
        std::string text;
        if (platform::system_message_string(value, text)) {
            text.resize(trimmed_length(text.data(), text.size()));
            return text;
        }
        char fallback[fallback_buffer_size];
        return format_fallback(value, fallback, sizeof fallback);
    }

    // The same text written into `buffer`. The system refuses partial texts, so
    // a buffer too short for the whole text receives the fallback text,
    // truncated. Never throws.
    char const* message(int value, char* buffer, std::size_t length) const noexcept override {
        if (settle_tiny_buffer(buffer, length)) return buffer;
        if (!platform::system_message_into(value, buffer, length))
            return format_fallback(value, buffer, length);
        std::size_t n = std::strlen(buffer);
        std::size_t kept = trimmed_length(buffer, n);
        for (std::size_t i = kept; i < n; ++i) buffer[i] = '\0';
        return buffer;
    }
};

}  // namespace tarvik::system::detail

namespace tarvik::system {

// system_category()
//
// The system category of this library. Never throws; thread-safe.
inline error_category const& system_category() noexcept {
    static constexpr detail::system_error_category instance;
    return instance;
}

inline error_condition detail::system_error_category::default_error_condition(int value) const noexcept {
    // On Windows a value outside the mapping table keeps its system category,
    // with the operating system's own number unwrapped from a COM result.
    int const condition = platform::system_condition_value(value);
    if (platform::system_condition_is_generic(value)) return error_condition(condition, generic_category());
    return error_condition(condition, system_category());
}

}  // namespace tarvik::system

#endif  // TARVIK_SYSTEM_SYSTEM_CATEGORY_HPP
