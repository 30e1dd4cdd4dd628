// Error codes: a value, its category and its message, and the system_error
// that carries one.
#include <tarvik/system.hpp>

#include <cerrno>
#include <system_error>

#include "showcase_section.hpp"

SHOWCASE_SECTION(10, "error codes (tarvik::system)") {
    using namespace tarvik::system;
    error_code ec(ENOENT, system_category());
    out << "error_code " << ec << ": value " << ec.value() << " in category \"" << ec.category().name()
        << "\": " << ec.message() << '\n';
    auto cond = ec.default_error_condition();
    out << "its portable condition: " << cond.value() << " in \"" << cond.category().name() << "\"\n";
    // Into the standard library's <system_error>: same value, message and meaning.
    std::error_code const std_ec = to_std_error_code(ec);
    out << "as a std::error_code: " << std_ec << " (" << std_ec.message() << "), "
        << (std_ec == std::errc::no_such_file_or_directory ? "is" : "is not")
        << " std::errc::no_such_file_or_directory\n";
    error_code unknown(123456, system_category());
    out << "a value the system does not know: " << unknown.message() << '\n';
    try {
        tarvik::throw_exception(system_error(ec, "open(\"settings.conf\")"));
    } catch (tarvik::exception const& x) {
        out << "thrown and caught as tarvik::exception: " << dynamic_cast<std::exception const&>(x).what()
            << '\n';
    }
}
