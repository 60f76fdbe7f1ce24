# Cross build for 32-bit Windows with Debian's mingw-w64, win32 threading model. The
# posix model links its thread runtime (winpthreads) statically into every module, and
# that runtime takes a TLS slot at each load that it never gives back: a host that loads
# and unloads the DLL often runs out of slots. Nothing here uses std::thread or
# std::mutex, which only the posix model provides.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-win32)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-win32)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
