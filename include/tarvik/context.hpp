// tarvik/context.hpp: execution contexts on caller-supplied stacks.
//
//   fcontext.hpp         make_fcontext, jump_fcontext, ontop_fcontext
//   stack_traits.hpp     page size and stack sizes
//   stack_context.hpp    the record that describes one allocated stack
//   guarded_stack.hpp    stacks with a guard area, one by one or pooled
//   sanitizer_fiber.hpp  telling the sanitizers about switches
#ifndef TARVIK_CONTEXT_HPP
#define TARVIK_CONTEXT_HPP

#include <tarvik/context/fcontext.hpp>
#include <tarvik/context/guarded_stack.hpp>
#include <tarvik/context/sanitizer_fiber.hpp>
#include <tarvik/context/stack_context.hpp>
#include <tarvik/context/stack_traits.hpp>

#endif  // TARVIK_CONTEXT_HPP
