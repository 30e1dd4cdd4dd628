// Where a context goes when its function returns. The entry trampoline (in
// the assembly of each processor) calls this; it is not exported.
#include "platform.hpp"

extern "C" [[noreturn]] void tarvik_context_finish() noexcept;

extern "C" void tarvik_context_finish() noexcept {
    // A context function has no caller to return to: the context ends the
    // whole process, with success, and without running exit-time handlers
    // that might touch the stacks of other suspended contexts.
    tarvik::context::detail::platform::end_process_now(0);
}
