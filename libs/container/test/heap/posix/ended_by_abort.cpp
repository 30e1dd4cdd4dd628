/*
 * Tells the death tests whether a child process ended by SIGABRT.
 */
#include <sys/wait.h>

#include <csignal>

#include "../heap_test_support.hpp"

namespace heap_test {

bool ended_by_abort(int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }

}  // namespace heap_test
