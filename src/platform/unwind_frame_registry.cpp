// The module's registration with the C++ exception unwinder, without a handle lost per
// load. The statically linked unwinder keeps each module's frame tables in a list
// guarded by a mutex that, in the win32 thread model, holds a semaphore made at its
// first use and never closed. The runtime's start-up code registers the module's tables
// at load and removes them at unload, so every load of the DLL would leave a semaphore
// behind. Both calls run under the loader lock, when no other thread can be inside this
// module's private copy of the unwinder: at load none has entered the module yet, and at
// unload any that had has left (or the ending process has stopped it). So they run with
// the runtime's threads-active flag off, and the mutex is neither made nor taken. The
// first C++ exception thrown in the module still makes it.
//
// The DLL's link routes the start-up code's two calls here (ld --wrap); __real_* are
// the runtime's own.
#include <windows.h>

extern "C" {

// Non-zero while the runtime must assume other threads; this module's own copy.
extern int _CRT_MT;

void __real___register_frame_info(const void* begin, void* object);
void* __real___deregister_frame_info(const void* begin);

void __wrap___register_frame_info(const void* begin, void* object) {
    int saved = _CRT_MT;
    _CRT_MT = 0;
    __real___register_frame_info(begin, object);
    _CRT_MT = saved;
}

void* __wrap___deregister_frame_info(const void* begin) {
    int saved = _CRT_MT;
    _CRT_MT = 0;
    void* object = __real___deregister_frame_info(begin);
    _CRT_MT = saved;
    return object;
}

}  // extern "C"
