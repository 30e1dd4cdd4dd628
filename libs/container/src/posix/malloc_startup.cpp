// What the preloaded allocator does when the program starts and ends:
// the defaults that whole programs need, then the settings of the
// TARVIK_MALLOC variable, and the statistics report at exit when asked.
//
// The defaults, set through heap_mallopt when the library is loaded
// (allocations made before that, by the libraries loaded ahead of it, get
// the API defaults):
// - a rising direct-mapping threshold: a program that frees a large mapped
//   block and allocates another gets it from the heap, not from a system
//   call each time (the threshold starts at 256 KiB and rises with the
//   blocks freed, up to 32 MiB on x86-64);
// - 1 MiB regions: a heap that grows to many megabytes asks the system for
//   memory a sixteenth as often as with 64 KiB regions;
// - medium blocks in the per-thread caches, up to 2 MiB of them per thread:
//   once the program has a second thread, blocks of up to 224 KiB are
//   rounded up to one of four sizes per power of two and a freed one waits
//   in its thread's cache for the next request of its size, so that threads
//   that allocate such blocks do not queue for the heap's lock.
#include <tarvik/container/heap/parameters.hpp>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <initializer_list>
#include <string_view>

#include "../malloc/settings.hpp"
#include "malloc_report.hpp"

namespace tc = tarvik::container;
namespace settings = tarvik::container::malloc_settings;

namespace {

constexpr int whole_program_granularity = 1 << 20;
constexpr int whole_program_medium_cache_bytes = 2 << 20;

constexpr const char* variable = "TARVIK_MALLOC";

bool g_stats_at_exit = false;

// Writes the pieces to standard error as one line, without allocating.
void complain(std::initializer_list<std::string_view> pieces) noexcept {
    char line[1024];
    std::size_t length = 0;
    for (std::string_view piece : pieces) {
        const std::size_t n =
            piece.size() < sizeof line - 1 - length ? piece.size() : sizeof line - 1 - length;
        memcpy(line + length, piece.data(), n);
        length += n;
    }
    line[length++] = '\n';
    for (std::size_t at = 0; at < length;) {
        const ssize_t written = ::write(STDERR_FILENO, line + at, length - at);
        if (written <= 0) return;
        at += static_cast<std::size_t>(written);
    }
}

void apply(void*, const settings::setting& s) noexcept {
    if (s.what == settings::target::stats_at_exit) {
        g_stats_at_exit = s.value != 0;
        return;
    }
    if (tc::heap_mallopt(s.parameter, s.value) == 0) {
        complain(
            {"tarvik malloc: ", variable, ": \"", s.item, "\" not applied: the allocator refused the value"});
    }
}

// Read as the C library reads its own allocator variables: not at all in a
// program that runs with privileges its caller lacks.
void read_environment() noexcept {
    const char* text = secure_getenv(variable);
    if (text == nullptr) return;
    const settings::problem p = settings::read(text, apply, nullptr);
    if (p) complain({"tarvik malloc: ", variable, " ignored: \"", p.item, "\": ", p.reason});
}

[[gnu::constructor]] void start() {
    tc::heap_mallopt(tc::option_rising_direct_threshold, 1);
    tc::heap_mallopt(tc::option_granularity, whole_program_granularity);
    tc::heap_mallopt(tc::option_medium_cache_bytes, whole_program_medium_cache_bytes);
    read_environment();
}

// Runs after the program's own exit handlers, so the report shows what the
// program left.
[[gnu::destructor]] void finish() {
    if (!g_stats_at_exit) return;
    tarvik::container::malloc_report::write_text(
        STDERR_FILENO, "tarvik heap statistics at exit:", tarvik::container::malloc_report::take());
}

}  // namespace
