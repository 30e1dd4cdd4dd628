// The tests read source lines of this file: its layout stays as written.
// clang-format off
// Built with debug information and without optimisation, so that each
// function of the chain is one symbol and every return address lies on the
// call's own line.
#include "call_chain_fixture.hpp"

#include <tarvik/stacktrace/detail/frame_capture.hpp>

namespace chain_fixture {

__attribute__((noinline)) void chain_inner(captured& c) {
    c.count = tarvik::stacktrace::detail::this_thread_frames::collect(c.frames, 16, 0);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void chain_middle(captured& c) {
    chain_inner(c);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void chain_outer(captured& c) {
    chain_middle(c);
    asm volatile("" ::: "memory");
}

captured capture_through_chain() {
    captured c{};
    chain_outer(c);
    return c;
}

#define LONG_NAMESPACE \
    namespace_name_of_sixty_characters_to_make_a_very_long_name_1
namespace LONG_NAMESPACE {
namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_2 {
namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_3 {
namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_4 {
namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_5 {
__attribute__((noinline)) int function_at_the_end(int x) { return x + 1; }
}  // namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_5
}  // namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_4
}  // namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_3
}  // namespace namespace_name_of_sixty_characters_to_make_a_very_long_name_2
}  // namespace LONG_NAMESPACE

const void* long_named_function_address() {
    return reinterpret_cast<const void*>(
        &LONG_NAMESPACE::namespace_name_of_sixty_characters_to_make_a_very_long_name_2::
            namespace_name_of_sixty_characters_to_make_a_very_long_name_3::
                namespace_name_of_sixty_characters_to_make_a_very_long_name_4::
                    namespace_name_of_sixty_characters_to_make_a_very_long_name_5::
                        function_at_the_end);
}

const char* long_named_function_name() {
    return "chain_fixture::namespace_name_of_sixty_characters_to_make_a_very_long_name_1::"
           "namespace_name_of_sixty_characters_to_make_a_very_long_name_2::"
           "namespace_name_of_sixty_characters_to_make_a_very_long_name_3::"
           "namespace_name_of_sixty_characters_to_make_a_very_long_name_4::"
           "namespace_name_of_sixty_characters_to_make_a_very_long_name_5::"
           "function_at_the_end";
}

}  // namespace chain_fixture
