// Windows: the debug engine gives qualified names without parameter lists,
// and paths as Wine presents the Linux file system (drive Z:, backslashes).
#include "../trace_names.hpp"

#include <algorithm>

namespace trace_names {

std::string function(std::string const& function) {
    std::string::size_type const parameters = function.rfind('(');
    return parameters == std::string::npos ? function : function.substr(0, parameters);
}

std::string file(std::string const& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

}  // namespace trace_names
