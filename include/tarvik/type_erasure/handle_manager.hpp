// tarvik/type_erasure/handle_manager.hpp
//
// `handle_manager`: the owner of one operating-system handle, closed when the
// owner goes. The values null and all ones both mean "no handle" when
// closing: neither is ever closed.
//
// On Windows a handle is a system HANDLE, closed with CloseHandle. All ones
// (INVALID_HANDLE_VALUE) is also the current process's pseudo-handle, so
// `duplicate()` of it gives a real handle to this process.
//
// On POSIX systems a handle is a file descriptor carried in a pointer-sized
// word (`fd_to_handle`, `handle_to_fd`); null and all ones are descriptors 0
// and -1, so descriptor 0 cannot be owned, and neither can be duplicated.
#ifndef TARVIK_TYPE_ERASURE_HANDLE_MANAGER_HPP
#define TARVIK_TYPE_ERASURE_HANDLE_MANAGER_HPP

#include <cstdint>

#include <tarvik/type_erasure/config.hpp>

namespace tarvik {
namespace detail {
namespace win32 {

using handle = void*;

// The handle that carries descriptor `fd`, and back. -1 gives all ones.
inline handle fd_to_handle(int fd) noexcept {
    return reinterpret_cast<handle>(static_cast<std::intptr_t>(fd));
}
inline int handle_to_fd(handle h) noexcept { return static_cast<int>(reinterpret_cast<std::intptr_t>(h)); }

// One object owns one handle; ownership moves only by `release` and `swap`.
// An object is used by one thread at a time.
class TARVIK_TYPE_ERASURE_DECL handle_manager {
public:
    // Empty.
    handle_manager() noexcept : handle_(nullptr) {}
    // Owns `h`.
    explicit handle_manager(handle h) noexcept : handle_(h) {}
    // Closes the handle unless it is null or all ones.
    ~handle_manager();

    handle_manager(const handle_manager&) = delete;
    handle_manager& operator=(const handle_manager&) = delete;

    // Closes the current handle as the destructor does and owns `h`.
    handle_manager& operator=(handle h) noexcept;

    // The handle, still owned.
    operator handle() const noexcept { return handle_; }

    // True when the handle is null (all ones gives false).
    bool operator!() const noexcept { return handle_ == nullptr; }

    // A new handle to the same object with the same access, owned by the
    // caller, not inherited by programs this process starts. Throws
    // `thread_resource_error` when the system refuses (an empty or closed
    // handle included). Never returns the null handle.
    handle duplicate() const;

    // Returns the handle and forgets it; the object is then empty.
    handle release() noexcept {
        handle h = handle_;
        handle_ = nullptr;
        return h;
    }

    // Exchanges the handles of the two objects.
    void swap(handle_manager& other) noexcept {
        handle h = handle_;
        handle_ = other.handle_;
        other.handle_ = h;
    }

private:
    // The closing step of the destructor and the assignment.
    void cleanup() noexcept;

    handle handle_;
};

}  // namespace win32
}  // namespace detail
}  // namespace tarvik

#endif  // TARVIK_TYPE_ERASURE_HANDLE_MANAGER_HPP
