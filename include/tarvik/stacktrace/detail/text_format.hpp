// tarvik/stacktrace/detail/text_format.hpp
//
// Fixed-size texts of addresses and numbers for the frame texts, built
// without allocation. In the libraries' -gd builds every index into the
// fixed arrays is checked.
#ifndef TARVIK_STACKTRACE_DETAIL_TEXT_FORMAT_HPP
#define TARVIK_STACKTRACE_DETAIL_TEXT_FORMAT_HPP

#include <cstddef>
#include <cstdint>

#include <tarvik/config/assert.hpp>

namespace tarvik::stacktrace::detail {

inline constexpr char hex_digits[] = "0123456789ABCDEF";

// "0x", every hexadecimal digit of a pointer (8 on i386, 16 on x86-64), NUL.
inline constexpr std::size_t address_digits = 2 * sizeof(void*);
inline constexpr std::size_t hex_address_size = 2 + address_digits + 1;  // 11 or 19

struct hex_address_text {
    char text[hex_address_size];

    explicit hex_address_text(const void* address) noexcept {
        auto value = reinterpret_cast<std::uintptr_t>(address);
        text[0] = '0';
        text[1] = 'x';
        // Filled from the least significant digit at the end backwards, so
        // leading zeros stay.
        for (std::size_t i = hex_address_size - 1; i-- > 2;) {
            TARVIK_ASSERT_MSG(i < hex_address_size, "hex_address_text index out of range");
            text[i] = hex_digits[value & 0xF];
            value >>= 4;
        }
        text[hex_address_size - 1] = '\0';
    }
    const char* c_str() const noexcept { return text; }
};

// Decimal digits of an unsigned value without leading zeros ("0" for zero).
inline constexpr std::size_t decimal_text_size = 40;  // 20 digits of 64 bits, with room

struct decimal_text {
    char buffer[decimal_text_size];
    std::size_t first;  // index of the first digit in `buffer`

    explicit decimal_text(std::uint64_t value) noexcept {
        std::size_t i = decimal_text_size - 1;
        buffer[i] = '\0';
        do {
            --i;
            TARVIK_ASSERT_MSG(i < decimal_text_size, "decimal_text index out of range");
            buffer[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        first = i;
    }
    const char* c_str() const noexcept { return buffer + first; }
};

}  // namespace tarvik::stacktrace::detail

#endif  // TARVIK_STACKTRACE_DETAIL_TEXT_FORMAT_HPP
