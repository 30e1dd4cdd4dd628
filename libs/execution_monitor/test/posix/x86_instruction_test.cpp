// Decoding of the faulting instruction: privileged instructions and the
// divisor of a divide error.
#include "posix/x86_instruction.hpp"

#include <gtest/gtest.h>

#include <cstring>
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
             row{{0xF4}, true, true},                          // hlt
             row{{0xFA}, false, true},                         // cli
             row{{0xE4, 0x80}, true, true},                    // in al, 0x80
             row{{0x66, 0xEF}, true, true},                    // out dx, ax
             row{{0x0F, 0x30}, true, true},                    // wrmsr
             row{{0x0F, 0x22, 0xD8}, true, true},              // mov cr3, rax
             row{{0x0F, 0x01, 0x10}, true, true},              // lgdt [rax]
             row{{0xF3, 0x48, 0x0F, 0x01, 0x38}, true, true},  // invlpg [rax] behind prefixes
             row{{0x0F, 0x01, 0xF8}, true, true},              // swapgs
             row{{0x0F, 0x00, 0xD8}, true, true},              // ltr ax
             row{{0x48, 0xF4}, true, true},                    // REX, hlt
             row{{0x40, 0xF4}, false, false},                  // 32-bit code: inc eax, not a prefix
             row{{0x0F, 0x0B}, true, false},                   // ud2
             row{{0x0F, 0x01, 0xD0}, true, false},             // xgetbv
             row{{0x0F, 0x00, 0xE0}, true, false},             // verr ax
             row{{0x8B, 0x00}, true, false},                   // mov eax, [rax]
             row{{0xCC}, true, false},                         // int3
             row{{0x0F, 0x01}, true, false},                   // cut short
             row{{0x66, 0x66}, true, false},                   // prefixes only
             row{{}, true, false},
         }) {
        EXPECT_EQ(is_privileged_instruction(r.code.data(), r.code.size(), r.long_mode), r.privileged)
            << ::testing::PrintToString(r.code);
    }
}

// A small piece of memory at a made-up address for memory operands.
constexpr std::uintptr_t memory_address = 0x1000;
unsigned char memory[16];

bool read_fake_memory(std::uintptr_t address, void* out, std::size_t size) noexcept {
    if (address < memory_address || address + size > memory_address + sizeof(memory)) return false;
    std::memcpy(out, memory + (address - memory_address), size);
    return true;
}

TEST(X86Instruction, TheDivisorIsReadFromItsRegisterOrMemoryOperand) {
    constexpr int ax = 0, cx = 1, sp = 4, r8 = 8;
    struct row {
        bytes code;
        bool long_mode;
        int reg;  // register set to `value` (the others are 0)
        std::uintptr_t value;
        std::uint32_t memory_value;  // at memory_address
        divisor_kind expected;
    };
    for (row const& r : {
             row{{0xF7, 0xF9}, true, cx, 0, 0, divisor_kind::zero},  // idiv ecx
             row{{0xF7, 0xF9}, true, cx, 0xFFFFFFFF, 0, divisor_kind::not_zero},
             row{{0x66, 0xF7, 0xF9}, true, cx, 0x10000, 0, divisor_kind::zero},         // idiv cx: upper bits
                                                                                        // ignored
             row{{0x48, 0xF7, 0xF9}, true, cx, 0x80000000, 0, divisor_kind::not_zero},  // idiv rcx
             row{{0xF6, 0xF4}, true, ax, 0x0500, 0, divisor_kind::not_zero},            // div ah
             row{{0xF6, 0xF4}, true, ax, 0x0005, 0, divisor_kind::zero},
             row{{0x40, 0xF6, 0xF4}, true, sp, 0x0500, 0, divisor_kind::zero},  // div spl
             row{{0x41, 0xF7, 0xF8}, true, r8, 3, 0, divisor_kind::not_zero},   // idiv r8d
             // idiv dword [rip + 0xFA], at 0xF00: the operand is at 0xF00 + 6 + 0xFA
             row{{0xF7, 0x3D, 0xFA, 0x00, 0x00, 0x00}, true, ax, 0, 0xFFFFFFFF, divisor_kind::not_zero},
             row{{0xF7, 0x3D, 0xFA, 0x00, 0x00, 0x00}, true, ax, 0, 0, divisor_kind::zero},
             // 32-bit code: idiv dword [0x1000]
             row{{0xF7, 0x3D, 0x00, 0x10, 0x00, 0x00}, false, ax, 0, 7, divisor_kind::not_zero},
             row{{0xF7, 0x7C, 0x24, 0x08}, true, sp, 0xFF8, 7, divisor_kind::not_zero},  // idiv [rsp + 8]
             // idiv dword [rcx * 4 + 0xFC0]
             row{{0xF7, 0x3C, 0x8D, 0xC0, 0x0F, 0x00, 0x00}, true, cx, 0x10, 7, divisor_kind::not_zero},
             row{{0x64, 0xF7, 0x3D, 0xFA, 0x00, 0x00, 0x00}, true, ax, 0, 7, divisor_kind::unknown},  // fs:
             row{{0xF7, 0x7C, 0x24}, true, sp, 0xFF8, 7, divisor_kind::unknown},  // cut short
             row{{0xF7, 0xD9}, true, cx, 0, 0, divisor_kind::unknown},            // neg ecx
             row{{0x0F, 0x0B}, true, ax, 0, 0, divisor_kind::unknown},
         }) {
        divide_context c;
        c.code = r.code.data();
        c.length = r.code.size();
        c.long_mode = r.long_mode;
        c.instruction_address = 0xF00;
        c.registers[r.reg] = r.value;
        c.read_memory = &read_fake_memory;
        std::memcpy(memory, &r.memory_value, sizeof(r.memory_value));
        EXPECT_EQ(divisor_of_divide(c), r.expected) << ::testing::PrintToString(r.code);
    }
}

}  // namespace
