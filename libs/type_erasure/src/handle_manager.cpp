/*
 * Owns one system handle: it closes the handle when destroyed or replaced by assignment, and hands
 * out duplicates that child processes do not inherit, turning a platform failure into
 * thread_resource_error.
 */
#include <tarvik/type_erasure/handle_manager.hpp>

#include <tarvik/exception/throw_exception.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

#include "platform.hpp"

namespace tarvik::detail::win32 {

handle_manager::~handle_manager() { cleanup(); }

handle_manager& handle_manager::operator=(handle h) noexcept {
    // Assigning the handle already owned must not close it under the owner.
    if (h == handle_) return *this;
    cleanup();
    handle_ = h;
    return *this;
}

handle handle_manager::duplicate() const {
    handle copy = nullptr;
    // A nonzero result is the system's error value, or a failure planted through the test seam.
    if (type_erasure::detail::platform::duplicate_handle(handle_, &copy) != 0) {
        throw_exception(thread_resource_error());
    }
    return copy;
}

void handle_manager::cleanup() noexcept {
    // Null and the handle of descriptor -1 both mean no handle, so nothing is closed.
    if (handle_ != nullptr && handle_ != fd_to_handle(-1))
        type_erasure::detail::platform::close_handle(handle_);
}

}  // namespace tarvik::detail::win32
