// Test support: whether this test program runs on the processor itself or
// under a user-mode emulator. A kernel without 32-bit compatibility runs the
// i386 build's programs under qemu (registered with binfmt_misc by
// scripts/enable-i386-programs). The emulator runs ordinary code faithfully
// but neither raises the processor's floating-point and privilege traps nor
// offers ptrace, so the tests of those behaviours skip there.
#ifndef TARVIK_TESTS_SUPPORT_EMULATION_HPP
#define TARVIK_TESTS_SUPPORT_EMULATION_HPP

#include <fstream>
#include <string>

namespace tarvik_test {

// True for a 32-bit program while the kernel hands i386 programs to qemu.
inline bool runs_under_user_mode_emulator() {
    if (sizeof(void*) != 4) return false;
    std::ifstream registration("/proc/sys/fs/binfmt_misc/qemu-i386");
    std::string state;
    return std::getline(registration, state) && state == "enabled";
}

// The reason every emulator skip gives.
inline const char* emulator_skip_reason() {
    return "runs under a user-mode emulator, which raises no floating-point or privilege traps "
           "and offers no ptrace";
}

}  // namespace tarvik_test

// Skips the current test when it runs under a user-mode emulator.
#define TARVIK_SKIP_UNDER_EMULATOR()                         \
  do {                                                       \
    if (::tarvik_test::runs_under_user_mode_emulator()) {    \
      GTEST_SKIP() << ::tarvik_test::emulator_skip_reason(); \
    }                                                        \
  } while (false)

#endif
