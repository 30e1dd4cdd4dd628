// Times the whole showcase: started before main, it reports when the program
// ends, after the last section.
#include <tarvik/timer.hpp>

#include <iostream>

namespace {

const tarvik::timer::auto_cpu_timer whole_program(std::cout, 3, "showcase took %ws wall, %ts CPU (%p%)\n");

}  // namespace
