// tarvik/type_erasure/thread_errors.hpp
//
// The exceptions of the registry's reader-writer lock. Each carries a value
// of the generic category and a text; `what()` is composed by `system_error`
// as "<text>: <message of the value>". The library throws them through
// `tarvik::throw_exception`, so they are caught as themselves, as
// `tarvik::system::system_error`, `std::runtime_error` or `tarvik::exception`.
//
//   thread_exception       any value, any text
//   lock_error             0, "tarvik::lock_error": too many waiting lockers;
//                          EPERM with "... has no mutex" or EDEADLK with
//                          "... owns already the mutex" from a lock guard
//   thread_resource_error  EAGAIN, "tarvik::thread_resource_error": a
//                          semaphore or a handle could not be created
#ifndef TARVIK_TYPE_ERASURE_THREAD_ERRORS_HPP
#define TARVIK_TYPE_ERASURE_THREAD_ERRORS_HPP

#include <cerrno>

#include <tarvik/exception/config.hpp>
#include <tarvik/system/generic_category.hpp>
#include <tarvik/system/system_error.hpp>

namespace tarvik {

class TARVIK_EXCEPTION_VISIBLE thread_exception : public system::system_error {
public:
    // May throw std::bad_alloc (copying the text).
    thread_exception(int value, const char* text)
        : system::system_error(value, system::generic_category(), text) {}
};

class TARVIK_EXCEPTION_VISIBLE lock_error : public thread_exception {
public:
    // Value 0 with the text "tarvik::lock_error", or the given pair. May throw
    // std::bad_alloc.
    lock_error() : thread_exception(0, "tarvik::lock_error") {}
    lock_error(int value, const char* text) : thread_exception(value, text) {}
};

class TARVIK_EXCEPTION_VISIBLE thread_resource_error : public thread_exception {
public:
    // EAGAIN with the text "tarvik::thread_resource_error", or the given
    // pair. May throw std::bad_alloc.
    thread_resource_error() : thread_exception(EAGAIN, "tarvik::thread_resource_error") {}
    thread_resource_error(int value, const char* text) : thread_exception(value, text) {}
};

}  // namespace tarvik

#endif  // TARVIK_TYPE_ERASURE_THREAD_ERRORS_HPP
