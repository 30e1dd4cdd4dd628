// A program links exactly one stack-trace library. Both export the same
// symbols, so a program that links two of them (the capturing and the null
// one, or a release and a -gd build) would silently use whichever the dynamic
// linker finds first: empty traces when the null library comes first. The
// build refuses that combination for CMake users; this check catches the
// programs linked by other means, when they load.
//
// Every library of the global symbol scope runs this at load. Only the first
// provider of the stack-trace symbols there can see a second one after it
// (RTLD_NEXT continues the search past the calling object); a library loaded
// later with dlopen(RTLD_LOCAL) is not in that scope and is no conflict.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace tarvik::stacktrace::platform {
namespace {

// A symbol that every stack-trace library exports, with C linkage so that
// its name is the same on every target.
constexpr char shared_symbol[] = "tarvik_stacktrace_render_frames";

const char* file_name_of(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

void write_text(const char* text) {
    std::size_t length = std::strlen(text);
    while (length != 0) {
        const ssize_t written = write(STDERR_FILENO, text, length);
        if (written <= 0) return;
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

__attribute__((constructor)) void refuse_a_second_stacktrace_library() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&refuse_a_second_stacktrace_library), &self) == 0) return;
    Dl_info first{};
    void* const first_definition = dlsym(RTLD_DEFAULT, shared_symbol);
    if (first_definition == nullptr || dladdr(first_definition, &first) == 0) return;
    if (first.dli_fbase != self.dli_fbase) return;  // not the first provider: that one checks
    void* const second_definition = dlsym(RTLD_NEXT, shared_symbol);
    Dl_info second{};
    if (second_definition == nullptr || dladdr(second_definition, &second) == 0) return;

    write_text("tarvik: this program links two stack-trace libraries, ");
    write_text(file_name_of(self.dli_fname));
    write_text(" and ");
    write_text(file_name_of(second.dli_fname));
    write_text("; link exactly one (tarvik::stacktrace_windbg or tarvik::stacktrace_noop)\n");
    _exit(EXIT_FAILURE);
}

}  // namespace
}  // namespace tarvik::stacktrace::platform
