// A scripted stand-in for the context library's platform layer.
#ifndef TARVIK_LIBS_CONTEXT_TEST_FAKE_PLATFORM_HPP
#define TARVIK_LIBS_CONTEXT_TEST_FAKE_PLATFORM_HPP

#include <atomic>
#include <cstddef>

namespace fake_platform {

inline std::size_t page_size_answer = 4096;  // what the next query reports
inline int page_size_error = 0;              // non-zero: the query fails with it
inline std::atomic<int> page_size_queries{0};

}  // namespace fake_platform

#endif
