/*
 * Validates, expands and splits the configured debugger command line, using only fixed arrays of
 * debugger_command_capacity characters and no allocation. is_valid_debugger_format walks the
 * template once and accepts plain characters, "%%" and at most two bounded integer conversions.
 * expand_debugger_command validates again, then formats each conversion on its own with snprintf
 * and appends every piece into `out` under one shared bound. split_debugger_command then cuts the
 * expanded line into argv words in place.
 */
#include "debugger_command.hpp"

#include <cstdio>
#include <cstring>

namespace tarvik::detail {
namespace {

constexpr std::size_t max_integer_conversions = 2;  // the process id and the descriptor

bool is_flag(char c) noexcept { return c == '-' || c == '+' || c == ' ' || c == '0' || c == '#'; }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
bool is_integer_conversion(char c) noexcept { return c != '\0' && std::strchr("diuxXo", c) != nullptr; }
bool is_blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

bool is_valid_debugger_format(char const* format) noexcept {
    if (format == nullptr) return false;
    std::size_t conversions = 0;
    char const* p = format;
    for (; *p != '\0'; ++p) {
        // The index reaching capacity - 1 rejects the template: a 199-character template passes, a
        // 200-character one fails at index 199, so the terminator always fits.
        if (static_cast<std::size_t>(p - format) >= debugger_command_capacity - 1) return false;
        if (*p != '%') continue;
        ++p;
        // For "%%", p now rests on the second '%', and the loop's ++p steps past it.
        if (*p == '%') continue;
        while (is_flag(*p)) ++p;
        // A width that alone does not fit the command cannot give a usable
        // line, and a huge one would make the expansion pad billions of blanks.
        std::size_t width = 0;
        for (; is_digit(*p); ++p) {
            width = width * 10 + static_cast<std::size_t>(*p - '0');
            // Checked on each digit, so "%250d" fails at 250 before the number can grow or
            // overflow.
            if (width >= debugger_command_capacity) return false;
        }
        if (*p == 'l') ++p;
        if (!is_integer_conversion(*p)) return false;  // also a lone '%' at the end
        // A third conversion fails here, so expansion never reads past the two arguments.
        if (++conversions > max_integer_conversions) return false;
    }
    return true;
}

bool expand_debugger_command(char const* format, long pid, int ready_fd,
                             char (&out)[debugger_command_capacity]) noexcept {
    if (!is_valid_debugger_format(format)) return false;
    // Conversions take the process id first and the descriptor second, in the order they appear.
    long const arguments[max_integer_conversions] = {pid, ready_fd};
    std::size_t used = 0;
    std::size_t next_argument = 0;
    auto append = [&](char const* text, std::size_t length) {
        // One place is always kept free, so `used` stays below the capacity and out[used] is
        // always writable.
        if (length >= sizeof(out) - used) return false;
        std::memcpy(out + used, text, length);
        used += length;
        return true;
    };
    for (char const* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            if (!append(p, 1)) return false;
            continue;
        }
        // "%%" emits a single '%' and skips the second one.
        if (p[1] == '%') {
            if (!append(p, 1)) return false;
            ++p;
            continue;
        }
        // One conversion, formatted alone with an argument of its own type.
        char const* const start = p;
        ++p;
        while (is_flag(*p) || is_digit(*p)) ++p;
        bool const is_long = *p == 'l';
        if (is_long) ++p;
        char conversion[debugger_command_capacity];
        // The length includes the conversion letter, and it is shorter than the whole validated
        // format, so the terminator fits in `conversion`.
        std::size_t const conversion_length = static_cast<std::size_t>(p - start) + 1;
        std::memcpy(conversion, start, conversion_length);
        conversion[conversion_length] = '\0';
        char piece[debugger_command_capacity];
        long const value = arguments[next_argument++];
#if defined(__GNUC__)
#  pragma GCC diagnostic push
#  pragma GCC diagnostic ignored "-Wformat-nonliteral"
#  pragma GCC diagnostic ignored "-Wformat-security"
#endif
        // Validated above: one integer conversion with a bounded width.
        int const written = is_long
                                ? std::snprintf(piece, sizeof(piece), conversion, value)
                                : std::snprintf(piece, sizeof(piece), conversion, static_cast<int>(value));
#if defined(__GNUC__)
#  pragma GCC diagnostic pop
#endif
        // A negative or truncated piece, or one that overflows `out`, fails the whole expansion.
        if (written < 0 || static_cast<std::size_t>(written) >= sizeof(piece) ||
            !append(piece, static_cast<std::size_t>(written)))
            return false;
    }
    out[used] = '\0';
    return true;
}

std::size_t split_debugger_command(char* line, char* (&argv)[debugger_max_arguments + 1]) noexcept {
    std::size_t count = 0;
    char* read = line;
    // Words beyond debugger_max_arguments are ignored; argv has one extra slot for the null
    // terminator.
    while (*read != '\0' && count < debugger_max_arguments) {
        while (is_blank(*read)) ++read;
        if (*read == '\0') break;
        char* write = read;
        argv[count++] = write;
        bool quoted = false;
        // `write` never gets ahead of `read`, so dropping the quotes compacts the word in place;
        // an unclosed quote runs to the end of the line.
        for (; *read != '\0' && (quoted || !is_blank(*read)); ++read) {
            if (*read == '"') {
                quoted = !quoted;
            } else {
                *write++ = *read;
            }
        }
        // `read` moves first because the terminator written next may land on the blank it stood
        // on.
        if (*read != '\0') ++read;  // step over the blank that ended the word
        *write = '\0';
    }
    argv[count] = nullptr;
    return count;
}

}  // namespace tarvik::detail
