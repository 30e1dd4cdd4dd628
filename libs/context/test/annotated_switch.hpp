// Switches that tell the sanitizers about the stack change (no-ops in plain
// builds). Tests switch between two contexts, so the context that resumes the
// caller is always the one it switched to.
#ifndef TARVIK_LIBS_CONTEXT_TEST_ANNOTATED_SWITCH_HPP
#define TARVIK_LIBS_CONTEXT_TEST_ANNOTATED_SWITCH_HPP

#include <tarvik/context.hpp>

inline tarvik::context::transfer annotated_jump(tarvik::context::sanitizer_fiber& self,
                                                tarvik::context::sanitizer_fiber& peer,
                                                tarvik::context::fcontext to, void* data) {
    self.leave_for(peer);
    tarvik::context::transfer t = tarvik::context::jump_fcontext(to, data);
    self.arrived_from(peer);
    return t;
}

inline tarvik::context::transfer annotated_ontop(tarvik::context::sanitizer_fiber& self,
                                                 tarvik::context::sanitizer_fiber& peer,
                                                 tarvik::context::fcontext to, void* data,
                                                 tarvik::context::transfer (*fn)(tarvik::context::transfer)) {
    self.leave_for(peer);
    tarvik::context::transfer t = tarvik::context::ontop_fcontext(to, data, fn);
    self.arrived_from(peer);
    return t;
}

#endif
