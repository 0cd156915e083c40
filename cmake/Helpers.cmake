# Build flags and the small functions every folder uses.

add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wimplicit-fallthrough
                    $<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
# The builds scripts/test makes keep the tree free of warnings: any warning
# fails them.
option(SD_WERROR "Treat every compiler warning as an error" OFF)
if(SD_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-psabi)
endif()

if(SD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # Every program of the build carries the sanitizer's start options
  # (sanitizer_options.cpp says which and why).
  add_library(sd_sanitizer_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp)
  link_libraries(sd_sanitizer_options)
endif()
if(SD_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  # GCC warns that ThreadSanitizer does not model the fences inside Boost.Asio's
  # headers; nothing of ours can change that.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-tsan)
  endif()
endif()

# Sanitizer builds keep line tables only (-g1, after the build type's -g):
# reports still name function, file and line of every frame, and each object
# is less than half the size and about a quarter faster to compile.
# SD_FULL_DEBUG_INFO=ON keeps the full debug information for a debugger.
option(SD_FULL_DEBUG_INFO "Full debug information in sanitizer builds" OFF)
if((SD_SANITIZE OR SD_TSAN) AND NOT SD_FULL_DEBUG_INFO)
  add_compile_options($<$<CONFIG:Debug>:-g1>)
endif()

# lld links the large test programs in less than half the time of the
# default linker (scripts/install-deps installs it).
option(SD_LLD "Link with lld where the compiler accepts it" ON)
if(SD_LLD AND NOT MSVC)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld SD_HAVE_LLD)
  if(SD_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Precompiled headers for the GUI test programs: parsing GoogleTest and the
# toolkit's headers is about half the compile time of each of their sources.
# Programs that link the same libraries compile with the same flags and share
# one (sd_add_test). ccache caches them and the compiles that use them only
# with the sloppiness below, which those targets get through their launcher.
option(SD_TEST_PCH "Precompiled headers for the GUI test programs" ON)
set(SD_PCH_STD_HEADERS <algorithm> <chrono> <functional> <map> <memory> <string> <thread> <vector>)
set(SD_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <wx/wx.h> ${SD_PCH_STD_HEADERS})
# The libraries of panes (sd_add_library ... PCH) precompile the toolkit's
# and the standard headers: the gui library compiles in 40 % less time. One
# header per library: the libraries' compile definitions differ. The smaller
# controls of widgets and korvel compile no faster with one (loading the
# header costs what parsing saves).
option(SD_LIB_PCH "Precompiled headers for the toolkit libraries" ON)
set(SD_LIB_PCH_HEADERS <wx/wx.h> ${SD_PCH_STD_HEADERS})
if(SD_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a crash report needs.
  add_compile_options(-gline-tables-only)
endif()

# sd_precompile(<target> <key> <headers>): <headers> precompiled for
# <target>, or the ones of an earlier target with the same <key> (targets
# that share a key must compile with the same flags).
function(sd_precompile target key headers)
  string(MAKE_C_IDENTIFIER "SD_PCH_${key}" key)
  get_property(owner GLOBAL PROPERTY ${key})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE ${headers})
    set_property(GLOBAL PROPERTY ${key} ${target})
  endif()
  if(SD_CCACHE)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
      "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime;${SD_CCACHE}")
  endif()
endfunction()

# sd_add_library(<target> SOURCES ... [LIBS ...] [PCH])
# One static library per source folder; its headers are included as
# "<folder>/<file>.h" relative to src/ (or the repository root for tools/).
# PCH: a library of windows precompiles the toolkit's headers.
function(sd_add_library target)
  cmake_parse_arguments(A "PCH" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} STATIC ${A_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${A_LIBS})
  if(A_PCH AND SD_LIB_PCH)
    sd_precompile(${target} "lib_${target}" "${SD_LIB_PCH_HEADERS}")
  endif()
endfunction()

# sd_add_test(<name> SOURCES ... [LIBS ...] [GUI] [SHARDS n])
# One GoogleTest program per area, run by ctest. GUI tests get the label
# "gui" and are run under Xvfb by scripts/test; they bring their own main.
# SHARDS n runs the program as n ctest tests <name>_<i>of<n> side by side,
# each with every n-th test (GoogleTest's own sharding), so that a long
# program does not hold up a run on its own.
function(sd_add_test name)
  cmake_parse_arguments(A "GUI" "SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  # In sanitizer builds a test program's own sources are compiled without
  # optimisation: they run little code of their own (the libraries under
  # test keep -O1), and their large test bodies compile about a third faster.
  if(SD_SANITIZE OR SD_TSAN)
    target_compile_options(${name} PRIVATE $<$<CONFIG:Debug>:-O0>)
  endif()
  if(A_GUI)
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock)
    # A header of its own pays from three sources on: building it costs
    # about as much as two compiles of a GUI test source.
    list(LENGTH A_SOURCES count)
    string(MAKE_C_IDENTIFIER "SD_PCH_test_${A_LIBS}" key)
    get_property(owner GLOBAL PROPERTY ${key})
    if(SD_TEST_PCH AND (owner OR count GREATER_EQUAL 3))
      sd_precompile(${name} "test_${A_LIBS}" "${SD_TEST_PCH_HEADERS}")
    endif()
  else()
    target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  set(env "SD_SOURCE_DIR=${PROJECT_SOURCE_DIR};SD_BINARY_DIR=${PROJECT_BINARY_DIR};LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")
  if(A_GUI)
    # The software OpenGL of the virtual display draws on the calling thread
    # instead of a pool of one thread per core: a test program runs 4
    # threads instead of 18 beside the other programs.
    list(APPEND env "LP_NUM_THREADS=0")
  endif()
  set(tests ${name})
  if(A_SHARDS GREATER 1)
    set(tests)
    foreach(i RANGE 1 ${A_SHARDS})
      list(APPEND tests ${name}_${i}of${A_SHARDS})
    endforeach()
  endif()
  set(index 0)
  foreach(test IN LISTS tests)
    add_test(NAME ${test} COMMAND ${name} --gtest_color=no
             WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(A_SHARDS GREATER 1)
      set_tests_properties(${test} PROPERTIES
        ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
    else()
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
    endif()
    if(A_GUI)
      set_tests_properties(${test} PROPERTIES LABELS gui)
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endfunction()

# sd_add_bench(<name> SOURCES ... [LIBS ...]): a Google Benchmark program.
function(sd_add_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  if(TARGET bench_all)
    add_dependencies(bench_all ${name})
  endif()
endfunction()

# sd_add_wxbench(<name> SOURCES ... [LIBS ...]): a benchmark of windows,
# pictures or bound controls, on the shared start-up of bench/support.
function(sd_add_wxbench name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  sd_add_bench(${name} SOURCES ${A_SOURCES} LIBS ${A_LIBS} sd_wxbench_main)
endfunction()

# sd_add_fuzzer(<name> SOURCES ... [LIBS ...]): a libFuzzer target, built
# only in the clang fuzz build (SD_FUZZ) and run briefly by scripts/test.
function(sd_add_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzz_all ${name})
endfunction()
