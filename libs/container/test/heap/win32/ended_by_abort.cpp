#include "../heap_test_support.hpp"

namespace heap_test {

// The C run-time's abort() ends the process with exit code 3.
bool ended_by_abort(int status) { return ::testing::ExitedWithCode(3)(status); }

}  // namespace heap_test
