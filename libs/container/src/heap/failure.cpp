/*
 * Reports a failed heap check as one line on standard error and then aborts, building the text on
 * the stack without allocating.
 */
#include "failure.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../platform.hpp"

namespace tarvik::container::detail {

void heap_corrupted(const char* check, const void* address) noexcept {
    char line[160];
    std::size_t n = 0;
    const auto append = [&](const char* text) {
        // Keeping 24 bytes free leaves room for the hex digits (16 when pointers are 8 bytes), ')'
        // and '\n'.
        for (; *text != '\0' && n < sizeof line - 24; ++text) line[n++] = *text;
    };
    append("tarvik heap: ");
    append(check);
    append(" (address 0x");
    char digits[2 * sizeof(std::uintptr_t)];
    std::size_t count = 0;
    std::uintptr_t value = reinterpret_cast<std::uintptr_t>(address);
    // The do-while prints at least one digit, so a null address appears as 0x0.
    do {
        digits[count++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (count != 0) line[n++] = digits[--count];
    line[n++] = ')';
    line[n++] = '\n';
    platform::write_to_standard_error(line, n);
    std::abort();
}

}  // namespace tarvik::container::detail
