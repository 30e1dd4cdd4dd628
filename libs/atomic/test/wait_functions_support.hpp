// Puts the one-time lookup of the address-waiting functions back to its
// state at load, so a test can run it afresh.
#ifndef TARVIK_LIBS_ATOMIC_TEST_WAIT_FUNCTIONS_SUPPORT_HPP
#define TARVIK_LIBS_ATOMIC_TEST_WAIT_FUNCTIONS_SUPPORT_HPP

#include <tarvik/atomic/lock_pool.hpp>

inline void reset_wait_functions() {
    namespace ad = tarvik::atomics::detail;
    ad::wait_functions_once_flag.m_flag = 2;
    ad::wait_on_address = nullptr;
    ad::wake_by_address_single = nullptr;
    ad::wake_by_address_all = nullptr;
}

#endif
