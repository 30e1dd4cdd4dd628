// tarvik/execution_monitor/execution_exception.hpp
//
// `execution_exception`: the one exception type through which the execution
// monitor reports every failure of a monitored function (a thrown exception,
// a hardware fault, an elapsed time limit), with a numeric failure kind, a
// message and a source location.
//
// The message is a view: a text produced by the monitor points into the
// calling thread's report buffer (4096 characters) and stays valid until the
// next report on that thread. Copy it (`what().str()`) to keep it longer or to
// hand it to another thread.
#ifndef TARVIK_EXECUTION_MONITOR_EXECUTION_EXCEPTION_HPP
#define TARVIK_EXECUTION_MONITOR_EXECUTION_EXCEPTION_HPP

#include <cstddef>
#include <cstdint>

#include <tarvik/execution_monitor/basic_cstring.hpp>
#include <tarvik/execution_monitor/config.hpp>

namespace tarvik {

class exception;

// A plain copyable record; derives from no exception type, so callers catch
// it by its own type.
class TARVIK_PRG_EXEC_MONITOR_DECL execution_exception {
public:
    using const_string = unit_test::const_string;

    // The numbers are part of the interface: the program entry prints them.
    enum failure_kind : std::int32_t {
        reported_error = 200,      // the C run-time reported an invalid parameter (never on Linux)
        cpp_exception = 205,       // a thrown exception left the monitored function
        system_fault = 210,        // a recoverable fault: floating point, integer, breakpoint, ...
        timeout_expired = 215,     // the run outlived the monitor's time limit
        fatal_system_fault = 225,  // memory access, illegal instruction, stack overflow, ...
    };

    // Where a failure happened.
    struct TARVIK_PRG_EXEC_MONITOR_DECL location {
        // A null `file_name` reads "unknown location"; a null function is empty.
        explicit location(char const* file_name = nullptr, std::size_t line_num = 0,
                          char const* function = nullptr) noexcept;
        // The file view is kept as it is (it may be empty); a null function is empty.
        location(const_string file_name, std::size_t line_num, char const* function = nullptr) noexcept;

        const_string file_name;      // "unknown location" when the site is not known
        std::size_t line;            // 0 when unknown
        const_string function_name;  // empty when unknown
    };

    // Stores the three parts; the message view is kept, not copied. An empty
    // `what` is replaced by "uncaught exception, system error or abort
    // requested". Never throws.
    execution_exception(failure_kind code, const_string what, location const& where) noexcept;

    // The failure kind (its number is what the program entry prints).
    failure_kind code() const noexcept { return m_error_code; }
    // The message; see the banner for how long a monitor's text stays valid.
    const_string what() const noexcept { return m_what; }
    // Where the failure happened, as far as it is known.
    location const& fault_location() const noexcept { return m_location; }

private:
    failure_kind m_error_code;
    const_string m_what;
    location m_location;
};

// Formats a message printf-style into the calling thread's report buffer
// (cut at 4095 characters, always terminated) and throws an
// `execution_exception` of kind `kind` with it. The location is `source`'s
// throw site (file, line with -1 read as 0, function) when `source` is not
// null, else "unknown location", 0, empty. Never returns. Thread-safe: each
// thread formats into its own buffer.
[[noreturn]] TARVIK_PRG_EXEC_MONITOR_DECL void report_failure(execution_exception::failure_kind kind,
                                                              tarvik::exception const* source,
                                                              char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// The same with no source: the location is "unknown location", 0, empty.
[[noreturn]] TARVIK_PRG_EXEC_MONITOR_DECL void report_failure(execution_exception::failure_kind kind,
                                                              char const* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace tarvik

#endif  // TARVIK_EXECUTION_MONITOR_EXECUTION_EXCEPTION_HPP
