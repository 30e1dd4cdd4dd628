// What the stack-trace tests take from the platform, here POSIX.
#include "../platform_support.hpp"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

// Whether `pc` lies inside this_thread_frames::collect, by the dynamic
// symbol that contains it.
bool lies_in_collect(const void* pc) {
    Dl_info info{};
    return dladdr(pc, &info) != 0 && info.dli_sname != nullptr &&
           std::string(info.dli_sname).find("this_thread_frames7collect") != std::string::npos;
}

// A function's name as the symboliser shows it: demangled from the symbol
// table, with its parameter list.
std::string shown_function_name(const std::string& qualified, const std::string& parameters) {
    return qualified + parameters;
}

// The defined dynamic symbols of a shared library, with their versions.
std::set<std::string> exported_symbols(const char* library) {
    struct pipe_closer {
        void operator()(FILE* f) const noexcept { pclose(f); }
    };
    std::set<std::string> names;
    const std::string command = std::string("nm -D --defined-only --format=posix '") + library + "'";
    std::unique_ptr<FILE, pipe_closer> pipe(popen(command.c_str(), "r"));
    if (!pipe) return names;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text(line);
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

// The symbol table of a library without debug information still names its
// local functions.
const bool symbol_table_names_local_functions = true;
