// System handles for the handle owner's tests.
#include <windows.h>

#include "../handle_support.hpp"

namespace handle_support {

const int invalid_handle_error = ERROR_INVALID_HANDLE;

// Null security attributes leave both ends non-inheritable; a size of 0 takes the system's default
// buffer.
pipe_ends make_pipe() {
    HANDLE r = nullptr, w = nullptr;
    if (!CreatePipe(&r, &w, nullptr, 0)) return {};
    return {r, w};
}

// GetHandleInformation fails on a handle that names nothing open.
bool is_open(handle h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

// A handle counts as inheritable only if the query succeeds and the inherit flag is set.
bool is_inheritable(handle h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) && (flags & HANDLE_FLAG_INHERIT) != 0;
}

bool write_byte(handle h, char c) {
    DWORD n = 0;
    return WriteFile(h, &c, 1, &n, nullptr) && n == 1;
}
bool read_byte(handle h, char* c) {
    DWORD n = 0;
    return ReadFile(h, c, 1, &n, nullptr) && n == 1;
}

void close_quietly(handle h) { CloseHandle(h); }

}  // namespace handle_support
