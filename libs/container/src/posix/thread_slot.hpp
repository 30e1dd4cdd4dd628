// The Linux layer's thread slot (see thread_slot() in ../platform.hpp).
#ifndef TARVIK_CONTAINER_SRC_POSIX_THREAD_SLOT_HPP
#define TARVIK_CONTAINER_SRC_POSIX_THREAD_SLOT_HPP

namespace tarvik::container::platform {

// Initial-exec, so reading it is one instruction rather than a call into
// the dynamic loader's lookup; it is a single pointer, so the loader's
// reserve for late-loaded libraries covers it when the library is opened at
// run time.
extern constinit thread_local void* t_thread_slot [[gnu::tls_model("initial-exec")]];

inline void* thread_slot() noexcept { return t_thread_slot; }

}  // namespace tarvik::container::platform

#endif
