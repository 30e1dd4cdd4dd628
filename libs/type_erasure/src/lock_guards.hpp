// Scoped guards over the registry's reader-writer lock: `unique_lock` holds
// it exclusively, `shared_lock` shared, each until it goes out of scope
// (also when an exception leaves the scope).
#ifndef TARVIK_LIBS_TYPE_ERASURE_SRC_LOCK_GUARDS_HPP
#define TARVIK_LIBS_TYPE_ERASURE_SRC_LOCK_GUARDS_HPP

#include <cerrno>

#include <tarvik/exception/throw_exception.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

#include "reader_writer_mutex.hpp"

namespace tarvik::type_erasure::detail {

// Mode supplies the guard's name for its texts and the lock's two calls.
template <class Mode>
class basic_lock_guard {
public:
    // Acquires `m`; throws what `lock()` throws.
    explicit basic_lock_guard(reader_writer_mutex* m) : mutex_(m) { lock(); }
    ~basic_lock_guard() {
        if (owns_) Mode::release(*mutex_);
    }
    basic_lock_guard(const basic_lock_guard&) = delete;
    basic_lock_guard& operator=(const basic_lock_guard&) = delete;

    // Throws lock_error: EPERM without a lock, EDEADLK when already owned;
    // and what the lock itself throws.
    void lock() {
        if (mutex_ == nullptr) throw_exception(lock_error(EPERM, Mode::no_mutex_text));
        if (owns_) throw_exception(lock_error(EDEADLK, Mode::owns_already_text));
        Mode::acquire(*mutex_);
        owns_ = true;
    }

    bool owns_lock() const noexcept { return owns_; }

private:
    reader_writer_mutex* mutex_;
    bool owns_ = false;
};

struct exclusive_mode {
    static constexpr const char* no_mutex_text = "tarvik unique_lock has no mutex";
    static constexpr const char* owns_already_text = "tarvik unique_lock owns already the mutex";
    static void acquire(reader_writer_mutex& m) { m.lock(); }
    static void release(reader_writer_mutex& m) noexcept { m.unlock(); }
};

struct shared_mode {
    static constexpr const char* no_mutex_text = "tarvik shared_lock has no mutex";
    static constexpr const char* owns_already_text = "tarvik shared_lock owns already the mutex";
    static void acquire(reader_writer_mutex& m) { m.lock_shared(); }
    static void release(reader_writer_mutex& m) noexcept { m.unlock_shared(); }
};

using unique_lock = basic_lock_guard<exclusive_mode>;
using shared_lock = basic_lock_guard<shared_mode>;

}  // namespace tarvik::type_erasure::detail

#endif  // TARVIK_LIBS_TYPE_ERASURE_SRC_LOCK_GUARDS_HPP
