// tarvik/type_erasure.hpp: the function registry for dispatch on argument
// types, the thread errors of its lock, and the handle owner.
#ifndef TARVIK_TYPE_ERASURE_HPP
#define TARVIK_TYPE_ERASURE_HPP

#include <tarvik/type_erasure/handle_manager.hpp>
#include <tarvik/type_erasure/register_function.hpp>
#include <tarvik/type_erasure/thread_errors.hpp>

#endif  // TARVIK_TYPE_ERASURE_HPP
