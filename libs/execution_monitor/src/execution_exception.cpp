/*
 * Builds and throws the monitor's failure reports. report_failure formats a printf-style message
 * into the shared report buffer, and raise_report then throws an execution_exception whose text
 * refers to that buffer. The location is taken from the source exception's throw site when a
 * source is given. An empty message is replaced by a fixed default text.
 */
#include <tarvik/execution_monitor/execution_exception.hpp>

#include <cstdarg>
#include <cstdio>

#include "report_buffer.hpp"
#include "throw_site.hpp"

namespace tarvik {
namespace {

constexpr char unknown_location_text[] = "unknown location";
constexpr char empty_message_text[] = "uncaught exception, system error or abort requested";

// A null file name becomes "unknown location"; a non-null one is used as it stands.
unit_test::const_string file_or_unknown(char const* file_name) noexcept {
    return file_name != nullptr ? unit_test::const_string(file_name)
                                : unit_test::const_string(unknown_location_text);
}

__attribute__((format(printf, 1, 0))) void format_report(char const* format, std::va_list args) noexcept {
    char* const text = detail::report_buffer();
    std::vsnprintf(text, detail::report_buffer_size, format, args);
    text[detail::report_buffer_size - 1] = '\0';  // longer messages are cut
}

[[noreturn]] void raise_report(execution_exception::failure_kind kind, tarvik::exception const* source) {
    char* const text = detail::report_buffer();

    detail::throw_site site;
    // Without a source, the site keeps throw_site's default values.
    if (source != nullptr) site = detail::throw_site_of(*source);
    // The report is an `execution_exception` of its own type, never wrapped:
    // `execute` passes it through unchanged.
    throw execution_exception(kind, unit_test::const_string(text),
                              execution_exception::location(site.file, site.line, site.function));
}

}  // namespace

execution_exception::location::location(char const* file_name, std::size_t line_num,
                                        char const* function) noexcept
    : file_name(file_or_unknown(file_name)), line(line_num), function_name(function) {}

execution_exception::location::location(const_string file, std::size_t line_num,
                                        char const* function) noexcept
    : file_name(file), line(line_num), function_name(function) {}

// An empty `what` is replaced by the default text, so a report is never blank.
execution_exception::execution_exception(failure_kind code, const_string what, location const& where) noexcept
    : m_error_code(code), m_what(what.empty() ? const_string(empty_message_text) : what), m_location(where) {}

void report_failure(execution_exception::failure_kind kind, tarvik::exception const* source,
                    char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    format_report(format, args);
    // The argument list is closed before raise_report, which always throws and never returns.
    va_end(args);
    raise_report(kind, source);
}

// This overload has no source exception, so the location comes from a default throw site.
void report_failure(execution_exception::failure_kind kind, char const* format, ...) {
    std::va_list args;
    va_start(args, format);
    format_report(format, args);
    va_end(args);
    raise_report(kind, nullptr);
}

}  // namespace tarvik
