// What a test program sets up on its system before the program entry runs,
// as asked by its arguments (defined in posix/ and win32/).
#ifndef TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_PROGRAM_SETUP_HPP
#define TARVIK_EXECUTION_MONITOR_TEST_PROGRAMS_PROGRAM_SETUP_HPP

void prepare_program(int argc, char** argv);

#endif
