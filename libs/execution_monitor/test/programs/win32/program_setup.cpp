// The Windows programs take no setup arguments.
#include "../program_setup.hpp"

void prepare_program(int, char**) {}
