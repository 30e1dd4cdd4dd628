// tarvik/system/detail/message_text.hpp
//
// The platform-independent rules that shape an operating-system message: the
// trimming of trailing line breaks and one full stop, and the fallback text
// used when the system has no text for a value.
#ifndef TARVIK_SYSTEM_DETAIL_MESSAGE_TEXT_HPP
#define TARVIK_SYSTEM_DETAIL_MESSAGE_TEXT_HPP

#include <cstddef>
#include <cstdio>

namespace tarvik::system::detail {

// Room for "Unknown error (" + a signed 32-bit value + ")" and the terminator,
// with margin: at most 37 characters are ever produced.
constexpr std::size_t fallback_buffer_size = 38;

// The length of `text[0, n)` without its trailing line feeds and carriage
// returns, and then without one trailing full stop.
constexpr std::size_t trimmed_length(char const* text, std::size_t n) noexcept {
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r')) --n;
    if (n > 0 && text[n - 1] == '.') --n;
    return n;
}

// The start of every buffer form of `message`: a buffer of 0 characters is
// left untouched and one of 1 character receives the empty string. Returns
// true when that settled the call.
inline bool settle_tiny_buffer(char* buffer, std::size_t length) noexcept {
    if (length == 0) return true;
    if (length == 1) {
        buffer[0] = '\0';
        return true;
    }
    return false;
}

// Writes "Unknown error (<value>)" into `buffer` of `length` >= 1 characters,
// truncated to fit and always terminated; the last character of the buffer is
// a zero too, like every buffer form of `message` leaves it. Returns `buffer`.
inline char* format_fallback(int value, char* buffer, std::size_t length) noexcept {
    char text[fallback_buffer_size];
    std::snprintf(text, sizeof text, "Unknown error (%d)", value);
    std::size_t n = 0;
    for (; n + 1 < length && text[n] != '\0'; ++n) buffer[n] = text[n];
    buffer[n] = '\0';
    buffer[length - 1] = '\0';
    return buffer;
}

}  // namespace tarvik::system::detail

#endif  // TARVIK_SYSTEM_DETAIL_MESSAGE_TEXT_HPP
