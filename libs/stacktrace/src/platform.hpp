// The platform contract of the stack-trace library: a stack walker and a
// symboliser. The capture and text logic include only this header; the
// Linux implementation lives in posix/ (the unwinder and elfutils libdw).
//
// Shared preconditions: addresses are code addresses of this process; a
// session is used by one thread at a time and closed by the thread that
// opened it. Lookups may allocate (result strings) and so may throw
// std::bad_alloc; nothing else throws.
#ifndef TARVIK_LIBS_STACKTRACE_SRC_PLATFORM_HPP
#define TARVIK_LIBS_STACKTRACE_SRC_PLATFORM_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace tarvik::stacktrace::platform {

// Walks the calling thread's stack and stores up to `capacity` return
// addresses in `buffer`, innermost first, after leaving out `skip` frames.
// The walk starts with the frame of capture_frames itself. Returns the count
// stored. Never allocates.
std::size_t capture_frames(const void** buffer, std::size_t capacity, std::size_t skip) noexcept;

// One attachment of the symboliser to this process: a snapshot of the
// loaded objects, with their symbols and debug information read on demand.
struct symbol_session;

// Opens a session; null when the symboliser cannot attach.
symbol_session* open_symbol_session() noexcept;
void close_symbol_session(symbol_session* session) noexcept;

// Stores in `name` the demangled name of the function containing `address`
// (empty when unknown) and, when `module` is not null, the file name of the
// object containing it (empty when none).
void lookup_symbol(symbol_session& session, const void* address, std::string* name, std::string* module);

// Stores the source file and line of `address` when the debug information
// knows them (line not 0) and returns true; otherwise returns false and
// leaves both unchanged. `file` may be null when only the line is wanted.
bool lookup_source(symbol_session& session, const void* address, std::string* file, std::size_t* line);

// One function active at an address, with the source line executing in it.
struct source_scope {
    std::string name;  // demangled; empty when unknown
    std::string file;  // empty when unknown
    std::size_t line = 0;
};

// Appends the functions active at `address`, innermost first: the calls the
// compiler inlined there, then the function that owns the code. The first
// has the file and line of `address`; each further one the file and line of
// the call it inlined. Returns false, appending nothing, when the debug
// information does not describe the address (or the platform cannot see
// inlined calls); the caller then asks lookup_symbol and lookup_source.
bool lookup_inline_scopes(symbol_session& session, const void* address, std::vector<source_scope>& scopes);

#if defined(TARVIK_STACKTRACE_FAILURE_SEAM)
// Test seam: while set, open_symbol_session fails as if the symboliser could
// not attach.
void set_symbol_session_failure(bool fail) noexcept;
#endif

}  // namespace tarvik::stacktrace::platform

#endif  // TARVIK_LIBS_STACKTRACE_SRC_PLATFORM_HPP
