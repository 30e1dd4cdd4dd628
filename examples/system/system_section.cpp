// Error codes: a value, its category and its message, and the system_error
// that carries one.
#include <tarvik/system.hpp>

#include <cerrno>

#include "showcase_section.hpp"

SHOWCASE_SECTION(10, "error codes (tarvik::system)") {
    using namespace tarvik::system;
    error_code ec(ENOENT, system_category());
    out << "error_code " << ec.value() << " in category \"" << ec.category().name() << "\": " << ec.message()
        << '\n';
    auto cond = ec.default_error_condition();
    out << "its portable condition: " << cond.value() << " in \"" << cond.category().name() << "\"\n";
    error_code unknown(123456, system_category());
    out << "a value the system does not know: " << unknown.message() << '\n';
    try {
        tarvik::throw_exception(system_error(ec, "open(\"settings.conf\")"));
    } catch (tarvik::exception const& x) {
        out << "thrown and caught as tarvik::exception: " << dynamic_cast<std::exception const&>(x).what()
            << '\n';
    }
}
