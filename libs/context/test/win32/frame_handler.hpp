// A frame-based structured exception handler around a call, in assembly
// because the compiler has no syntax for one on either processor.
// `call_under_frame_handler(fn, arg)` calls fn(arg) with the handler
// `test_frame_handler` (defined by the test) registered for that call: on
// 32-bit Windows as a record pushed onto the thread's handler chain at FS:[0],
// on 64-bit Windows through the call's unwind data. The system finds the
// handler only when the frame lies within the stack bounds of the thread
// information block.
#ifndef TARVIK_LIBS_CONTEXT_TEST_WIN32_FRAME_HANDLER_HPP
#define TARVIK_LIBS_CONTEXT_TEST_WIN32_FRAME_HANDLER_HPP

#include <windows.h>

extern "C" void call_under_frame_handler(void (*fn)(void*), void* arg);

extern "C" EXCEPTION_DISPOSITION test_frame_handler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context,
                                                    void* dispatcher_context);

#endif
