// Decoding of the faulting instruction: privileged instructions.
#include "posix/x86_instruction.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace tarvik::monitor_platform;
using bytes = std::vector<unsigned char>;

TEST(X86Instruction, PrivilegedInstructionsAreRecognisedBehindTheirPrefixes) {
    struct row {
        bytes code;
        bool long_mode;
        bool privileged;
    };
    for (row const& r : {
             row{{0xF4}, true, true},                    // hlt
             row{{0xFA}, false, true},                   // cli
             row{{0xE4, 0x80}, true, true},              // in al, 0x80
             row{{0x66, 0xEF}, true, true},              // out dx, ax
             row{{0x0F, 0x30}, true, true},              // wrmsr
             row{{0x0F, 0x22, 0xD8}, true, true},        // mov cr3, rax
             row{{0x0F, 0x01, 0x10}, true, true},        // lgdt [rax]
             row{{0xF3, 0x48, 0x0F, 0x01, 0x38}, true, true},  // invlpg [rax] behind prefixes
             row{{0x0F, 0x01, 0xF8}, true, true},        // swapgs
             row{{0x0F, 0x00, 0xD8}, true, true},        // ltr ax
             row{{0x48, 0xF4}, true, true},              // REX, hlt
             row{{0x40, 0xF4}, false, false},            // 32-bit code: inc eax, not a prefix
             row{{0x0F, 0x0B}, true, false},             // ud2
             row{{0x0F, 0x01, 0xD0}, true, false},       // xgetbv
             row{{0x0F, 0x00, 0xE0}, true, false},       // verr ax
             row{{0x8B, 0x00}, true, false},             // mov eax, [rax]
             row{{0xCC}, true, false},                   // int3
             row{{0x0F, 0x01}, true, false},             // cut short
             row{{0x66, 0x66}, true, false},             // prefixes only
             row{{}, true, false},
         }) {
        EXPECT_EQ(is_privileged_instruction(r.code.data(), r.code.size(), r.long_mode), r.privileged)
            << ::testing::PrintToString(r.code);
    }
}

}  // namespace
