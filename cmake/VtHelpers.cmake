# Small helpers so each subsystem folder stays a few lines of CMake.

# Adds each listed folder below BASE. A listed folder without a CMakeLists.txt stops the
# configure step: a misspelt or missing name must not drop a subsystem without a word.
function(vt_add_subdirs base)
    foreach(dir ${ARGN})
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${base}/${dir}/CMakeLists.txt)
            message(FATAL_ERROR "vt_add_subdirs: ${base}/${dir}/CMakeLists.txt does not exist")
        endif()
        add_subdirectory(${CMAKE_SOURCE_DIR}/${base}/${dir} ${CMAKE_BINARY_DIR}/${base}/${dir})
    endforeach()
endfunction()

# vt_add_library(name SOURCES a.cpp ... [WIN32_SOURCES w.cpp ...] [LIBS dep ...])
# WIN32_SOURCES are the files that call Win32 and build only in the Windows tree.
function(vt_add_library name)
    cmake_parse_arguments(A "" "" "SOURCES;WIN32_SOURCES;LIBS;WIN32_LIBS" ${ARGN})
    set(srcs ${A_SOURCES})
    if(VT_WIN32)
        list(APPEND srcs ${A_WIN32_SOURCES})
    endif()
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_LIBS})
    if(VT_WIN32)
        target_link_libraries(${name} PUBLIC ${A_WIN32_LIBS})
    endif()
endfunction()

# vt_add_test(name SOURCES ... [WIN32_SOURCES ...] [LIBS ...] [WIN32_LIBS ...])
# One executable, one ctest entry: under Wine each entry costs a process start.
function(vt_add_test name)
    cmake_parse_arguments(A "" "" "SOURCES;WIN32_SOURCES;LIBS;WIN32_LIBS" ${ARGN})
    set(srcs ${A_SOURCES})
    if(VT_WIN32)
        list(APPEND srcs ${A_WIN32_SOURCES})
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE vt_testutil ${A_LIBS} GTest::gtest_main)
    if(VT_WIN32)
        target_link_libraries(${name} PRIVATE ${A_WIN32_LIBS})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# vt_add_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target, run for a bounded
# time as a ctest entry of the host build (VT_FUZZ_SECONDS each).
function(vt_add_fuzzer name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
    file(MAKE_DIRECTORY ${corpus})
    set(seeds)
    if(EXISTS ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
        set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
    add_test(NAME ${name}
             COMMAND ${name} -max_total_time=${VT_FUZZ_SECONDS} -rss_limit_mb=2048
                     -print_final_stats=1 ${corpus} ${seeds})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

macro(vt_setup_googletest)
    set(VT_GTEST_SRC /usr/src/googletest CACHE PATH "GoogleTest sources (Debian's googletest package)")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    if(VT_WIN32)
        # No pthread layer: the Windows build uses the win32 thread model.
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
    endif()
    add_subdirectory(${VT_GTEST_SRC} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    if(VT_WIN32)
        # GoogleTest's port hook, found before its own empty one: the one piece of it that
        # needs std::mutex, which the win32 thread model lacks, made of a Win32 event.
        target_include_directories(gtest BEFORE PUBLIC ${CMAKE_SOURCE_DIR}/cmake/gtest-win32)
    endif()
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest_main ALIAS gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gmock ALIAS gmock)
    endif()
endmacro()

# vt_uses_registered_server(test ...): the tests create the filter through COM, so the
# server is registered in the prefix before they run (the register_server fixture).
function(vt_uses_registered_server)
    foreach(test ${ARGN})
        set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED vt_server)
    endforeach()
endfunction()
