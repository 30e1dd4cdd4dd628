// tarvik/system/detail/posix/error_text.hpp
//
// The POSIX source of the system category's texts: on this platform the
// system category's values are errno values, their texts come from the XSI
// form of strerror_r, and every value is its own portable condition.
#ifndef TARVIK_SYSTEM_DETAIL_POSIX_ERROR_TEXT_HPP
#define TARVIK_SYSTEM_DETAIL_POSIX_ERROR_TEXT_HPP

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#if defined(__GLIBC__) && defined(_GNU_SOURCE)
// With _GNU_SOURCE (always on for g++) glibc's <string.h> declares the GNU
// strerror_r, which invents a text for unknown values instead of reporting
// them. The XSI function is still there under its own name.
extern "C" int __xpg_strerror_r(int errnum, char* buffer, std::size_t length) noexcept;
#endif

namespace tarvik::system::detail::platform {

// system_error_text(value, buffer, length)
//
// Writes the whole text of errno value `value` into `buffer` (terminated).
// Returns 0, or an errno value: EINVAL for a value the system does not know,
// ERANGE when the text does not fit (the buffer then holds no usable text).
// Thread-safe; never allocates.
inline int system_error_text(int value, char* buffer, std::size_t length) noexcept {
    if (length == 0) return ERANGE;
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    return __xpg_strerror_r(value, buffer, length);
#else
    int rc = ::strerror_r(value, buffer, length);
    return rc > 0 ? rc : (rc < 0 ? errno : 0);  // old systems return -1 and set errno
#endif
}

// system_message_into(value, buffer, length)
//
// The whole, untrimmed text of `value` in `buffer` of `length` > 1
// characters, terminated. Returns false when the system has no text for the
// value or the text does not fit (the buffer then holds no usable text).
// Thread-safe; never allocates; never throws.
inline bool system_message_into(int value, char* buffer, std::size_t length) noexcept {
    return system_error_text(value, buffer, length) == 0;
}

// system_message_string(value, text)
//
// Replaces `text` by the whole, untrimmed text of `value`. Returns false
// when the system has none. May throw std::bad_alloc; thread-safe.
inline bool system_message_string(int value, std::string& text) {
    // Texts are short; the loop only guards against a system with longer ones.
    std::vector<char> buffer(256);
    for (;;) {
        int rc = system_error_text(value, buffer.data(), buffer.size());
        if (rc == 0) {
            text.assign(buffer.data());
            return true;
        }
        if (rc != ERANGE || buffer.size() >= 65536) return false;
        buffer.resize(buffer.size() * 2);
    }
}

// The portable condition of a system value: errno values are already
// portable, so the generic category gets the value unchanged.
constexpr int system_condition_value(int value) noexcept { return value; }
constexpr bool system_condition_is_generic(int) noexcept { return true; }

}  // namespace tarvik::system::detail::platform

#endif  // TARVIK_SYSTEM_DETAIL_POSIX_ERROR_TEXT_HPP
