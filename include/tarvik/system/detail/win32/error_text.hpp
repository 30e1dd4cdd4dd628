// tarvik/system/detail/win32/error_text.hpp
//
// The Windows source of the system category's texts: the values are Windows
// error numbers (GetLastError values), their texts come from the system's
// message table, and the portable condition of a value comes from the
// mapping table of windows_error_mapping.hpp.
#ifndef TARVIK_SYSTEM_DETAIL_WIN32_ERROR_TEXT_HPP
#define TARVIK_SYSTEM_DETAIL_WIN32_ERROR_TEXT_HPP

#include <cstdarg>
#include <cstddef>
#include <string>
#include <utility>

#include <tarvik/system/detail/windows_error_mapping.hpp>

// The four kernel32 functions the texts need, declared as the system headers
// declare them, so that this header does not pull <windows.h> and its macros
// into every user's code; a program that includes <windows.h> too sees the
// same declarations twice, which is allowed.
extern "C" {
__declspec(dllimport) unsigned long __stdcall FormatMessageA(unsigned long flags, void const* source,
                                                             unsigned long message_id,
                                                             unsigned long language_id, char* buffer,
                                                             unsigned long size, va_list* arguments);
__declspec(dllimport) unsigned long __stdcall FormatMessageW(unsigned long flags, void const* source,
                                                             unsigned long message_id,
                                                             unsigned long language_id, wchar_t* buffer,
                                                             unsigned long size, va_list* arguments);
__declspec(dllimport) int __stdcall WideCharToMultiByte(unsigned int code_page, unsigned long flags,
                                                        wchar_t const* wide, int wide_length, char* narrow,
                                                        int narrow_length, char const* default_char,
                                                        int* used_default_char);
__declspec(dllimport) void* __stdcall LocalFree(void* memory);
}

namespace tarvik::system::detail::platform {

// The message-table request: the system's own table, no inserts expanded.
constexpr unsigned long format_message_from_system = 0x00001000;
constexpr unsigned long format_message_ignore_inserts = 0x00000200;
constexpr unsigned long format_message_allocate_buffer = 0x00000100;
// Language neutral, the user's default sublanguage.
constexpr unsigned long message_language_default = 0x0400;
// The system's ANSI code page.
constexpr unsigned int ansi_code_page = 0;

// system_message_into(value, buffer, length)
//
// The whole, untrimmed text of Windows error `value` in `buffer` of
// `length` > 1 characters, terminated (FormatMessageA). Returns false when
// the system has no text for the value or the whole text does not fit (the
// system writes no partial text). Thread-safe; never allocates; never throws.
inline bool system_message_into(int value, char* buffer, std::size_t length) noexcept {
    unsigned long const capacity = length > 0xFFFFFFFFu ? 0xFFFFFFFFul : static_cast<unsigned long>(length);
    return ::FormatMessageA(format_message_from_system | format_message_ignore_inserts, nullptr,
                            static_cast<unsigned long>(value), message_language_default, buffer, capacity,
                            nullptr) != 0;
}

// Releases the message buffer the system allocated, on every path.
struct local_buffer {
    wchar_t* text = nullptr;
    local_buffer() = default;
    local_buffer(local_buffer const&) = delete;
    local_buffer& operator=(local_buffer const&) = delete;
    ~local_buffer() {
        if (text) ::LocalFree(text);
    }
};

// system_message_string(value, text)
//
// Replaces `text` by the whole, untrimmed text of Windows error `value`: the
// wide text the system allocates (FormatMessageW), converted to the ANSI code
// page. Returns false when the system has no text or the conversion fails.
// May throw std::bad_alloc; thread-safe.
inline bool system_message_string(int value, std::string& text) {
    local_buffer wide;
    // With the allocate flag the buffer argument receives the address of the
    // system's buffer.
    if (::FormatMessageW(
            format_message_from_system | format_message_ignore_inserts | format_message_allocate_buffer,
            nullptr, static_cast<unsigned long>(value), message_language_default,
            reinterpret_cast<wchar_t*>(&wide.text), 0, nullptr) == 0 ||
        wide.text == nullptr) {
        return false;
    }
    // The size asked for first includes the terminator.
    int const size = ::WideCharToMultiByte(ansi_code_page, 0, wide.text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return false;
    std::string narrow(static_cast<std::size_t>(size), '\0');
    if (::WideCharToMultiByte(ansi_code_page, 0, wide.text, -1, narrow.data(), size, nullptr, nullptr) == 0)
        return false;
    narrow.resize(static_cast<std::size_t>(size) - 1);
    text = std::move(narrow);
    return true;
}

// The portable condition of a Windows error number, from the mapping table.
constexpr int system_condition_value(int value) noexcept { return windows_error_condition(value).value; }
constexpr bool system_condition_is_generic(int value) noexcept {
    return windows_error_condition(value).generic;
}

}  // namespace tarvik::system::detail::platform

#endif  // TARVIK_SYSTEM_DETAIL_WIN32_ERROR_TEXT_HPP
