// tarvik/context/fcontext.hpp
//
// The three routines that create an execution context on a caller-supplied
// stack and switch between contexts. They are the lowest layer of user-mode
// cooperative multitasking: no scheduler, no allocation, no checks.
//
// A context is created suspended by `make_fcontext`, runs from the first
// switch into it, and is suspended again by each switch away from it, which
// leaves a new handle for it. A handle is consumed by resuming it: after
// `jump_fcontext(h, ...)` the handle `h` must not be used again.
//
//   void entry(transfer t);   // the context function: t.from is its creator
//
//   fcontext ctx = make_fcontext(stack_top, stack_size, &entry);
//   transfer t = jump_fcontext(ctx, &argument);   // runs entry({caller, &argument})
//   ...                                            // entry switched back: t.from is its new handle
//
// The routines check nothing: a bad or consumed handle, or a stack that is too
// small, is undefined behaviour. A context function must never return: if it
// does, the process ends at once with exit code 0 (no exit-time handlers run).
// A context's last act is a switch away; its stack may be freed afterwards.
//
// Every context keeps its own callee-saved registers, SSE control and status
// register (MXCSR) and x87 control word across switches; on i386 the
// processor must therefore have SSE. A context runs on whichever thread
// switches into it. The routines follow the platform's C calling convention,
// so any C or C++ compiler can call them: a `transfer` result comes back in
// EAX:EDX on 32-bit Windows and through the usual hidden result pointer on
// i386 System V and 64-bit Windows.
//
// On Windows a context also keeps its own stack words in the thread
// information block (stack base and limit, deallocation stack, fiber data
// and, on 32-bit Windows, the head of the structured-exception handler
// chain): `make_fcontext` describes the new stack as [top - size, top), so
// the system's exception dispatch and stack-overflow check work on it. Give
// `size` as the whole allocation, guard pages included, for a stack laid out
// as a thread's (deallocation stack at the allocation's base). A new context
// on 32-bit Windows starts with one handler record on its own stack that
// holds the thread's outermost handler.
//
// Sanitizers cannot see these switches; see tarvik/context/sanitizer_fiber.hpp.
#ifndef TARVIK_CONTEXT_FCONTEXT_HPP
#define TARVIK_CONTEXT_FCONTEXT_HPP

#include <cstddef>

#include <tarvik/context/config.hpp>

namespace tarvik::context {

// Handle of a suspended context: the address of its saved record, which lies
// on that context's own stack.
using fcontext = void*;

// What a switch delivers to the context it resumes (as the result of that
// context's own suspending switch, or as the argument of a new context's
// function).
struct transfer {
    fcontext from;  // the context that was suspended to let this one run
    void* data;     // the pointer passed to the switch
};

extern "C" {

// make_fcontext()
//
// Builds a context that will start by calling `fn` on the stack whose highest
// address is `top` (the stack grows down from there; the `size` bytes below
// it belong to the stack). The saved record (64 bytes; 352 on 64-bit
// Windows, which has ten callee-saved XMM registers) is placed 16-byte
// aligned at `((top - 8) rounded down to 16) - record size`; only the record
// is written, and where it lies depends on `top` alone. The stack must hold the record plus
// whatever `fn`'s frames need. The new context inherits the caller's MXCSR
// and x87 control word. Nothing runs on the new stack yet. Returns the handle
// of the new context. Never fails, never throws; thread-safe (touches only
// the given stack).
TARVIK_CONTEXT_DECL fcontext make_fcontext(void* top, std::size_t size, void (*fn)(transfer));

// jump_fcontext()
//
// Suspends the running context (saving it on its own stack) and resumes `to`.
// The resumed context receives {from: the handle of the context just
// suspended, data}. The call returns when some context later switches back to
// the suspended one, with the transfer record of that switch. Checks nothing
// and reports no failure (a bad or consumed `to` is undefined behaviour).
// Never throws by itself; no system call, no lock, no allocation. Any thread
// may resume any suspended context, but one handle only once: two threads
// must not resume the same handle.
TARVIK_CONTEXT_DECL transfer jump_fcontext(fcontext to, void* data);

// ontop_fcontext()
//
// Like `jump_fcontext`, but before `to` continues, runs `fn({from, data})` on
// top of `to`'s stack; `to` then continues as if its suspending switch (or,
// for a new context, the call of its function) had produced the transfer
// record that `fn` returns. An exception thrown by `fn` propagates into `to`
// from its suspending switch; `to` must therefore be a suspended context for
// `fn` to throw (on top of a new context, the exception finds no handler and
// ends the program through std::terminate). Checks nothing, never throws by
// itself; the same handle rules as `jump_fcontext`.
TARVIK_CONTEXT_DECL transfer ontop_fcontext(fcontext to, void* data, transfer (*fn)(transfer));

}  // extern "C"

}  // namespace tarvik::context

#endif  // TARVIK_CONTEXT_FCONTEXT_HPP
