// The error foundation is header code compiled into each library that uses
// it; the shared library exists so that programs linking it by name still
// link, and exports this one function.
#include <tarvik/system.hpp>

namespace tarvik::system {

void dummy_exported_function() {}

}  // namespace tarvik::system
