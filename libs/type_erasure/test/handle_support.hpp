// Real system handles for the handle owner's tests: the two ends of a pipe,
// and questions about a handle that the owner itself does not answer.
#ifndef TARVIK_LIBS_TYPE_ERASURE_TEST_HANDLE_SUPPORT_HPP
#define TARVIK_LIBS_TYPE_ERASURE_TEST_HANDLE_SUPPORT_HPP

#include <tarvik/type_erasure/handle_manager.hpp>

namespace handle_support {

using tarvik::detail::win32::handle;

struct pipe_ends {
    handle read_end = nullptr;
    handle write_end = nullptr;
};

// A new pipe; both ends null on failure.
pipe_ends make_pipe();
// True while `h` names an open object of this process.
bool is_open(handle h);
// False for a handle that child processes inherit.
bool is_inheritable(handle h);
// One byte through the pipe; true on success.
bool write_byte(handle h, char c);
bool read_byte(handle h, char* c);
// Closes `h` without the owner, for the test's own cleanup.
void close_quietly(handle h);

// The system's error value for a handle that names nothing.
extern const int invalid_handle_error;

}  // namespace handle_support

#endif
