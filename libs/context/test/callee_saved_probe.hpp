// An assembly probe for the callee-saved registers around a switch: it loads
// `pattern + i` into the i-th callee-saved register, calls `jump(to, data)`,
// and when the switch comes back writes what those registers then hold into
// `seen` and the returned handle into `*from`. A switch that loses a register
// shows up as seen[i] != pattern + i.
#ifndef TARVIK_LIBS_CONTEXT_TEST_CALLEE_SAVED_PROBE_HPP
#define TARVIK_LIBS_CONTEXT_TEST_CALLEE_SAVED_PROBE_HPP

#include <cstddef>
#include <cstdint>

#include <tarvik/context/fcontext.hpp>

#include "platform_support.hpp"  // callee_saved_count: the convention's registers

using jump_routine = tarvik::context::transfer (*)(tarvik::context::fcontext, void*);

extern "C" void callee_saved_probe(jump_routine jump, tarvik::context::fcontext to, void* data,
                                   std::uintptr_t pattern, std::uintptr_t* seen,
                                   tarvik::context::fcontext* from);

#endif
