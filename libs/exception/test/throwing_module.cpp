// A shared library of its own (a DLL on Windows) that throws through the
// wrapper, as every library of the collection does.
#include <tarvik/config/export.hpp>
#include <tarvik/exception.hpp>
#include <tarvik/system.hpp>

#include <cerrno>

extern "C" TARVIK_SYMBOL_EXPORT void throwing_module_fail() {
    TARVIK_THROW_EXCEPTION(
        tarvik::system::system_error(EACCES, tarvik::system::generic_category(), "throwing_module"));
}
