# zuva_warnings(<target>): the project's warning set, applied to every target of ours.
function(zuva_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough)
endfunction()

# zuva_library(<name> <alias> SOURCES ...): a static library rooted at src/ for includes. Every
# library but the base links the base (result types, guarded values, POSIX file helpers), so the
# graph of our targets is a DAG with the base at its foot.
function(zuva_library name alias)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  add_library(${alias} ALIAS ${name})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  if(NOT name STREQUAL "zuva_base")
    target_link_libraries(${name} PUBLIC zuva::base)
  endif()
  zuva_warnings(${name})
endfunction()

# zuva_own_network(<target>): every ctest entry of this GoogleTest program (and its test listing)
# runs in a network namespace of its own (scripts/netns-run), with a private loopback. For programs
# that serve or ask the stand-in's fixed port: no other test, preset or work tree on the machine can
# hold that port, so none has to wait for another. CMake 3.25's GoogleTest module runs a target's
# CROSSCOMPILING_EMULATOR in front of the program whether or not the build cross-compiles; that is
# the launcher hook it has.
set(ZUVA_NETNS_RUN "${CMAKE_CURRENT_LIST_DIR}/../scripts/netns-run")
cmake_path(NORMAL_PATH ZUVA_NETNS_RUN)
function(zuva_own_network target)
  set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR "${ZUVA_NETNS_RUN}")
endfunction()

# zuva_test(<name> SOURCES ... LIBS ... [LABELS ...] [OWN_NETWORK]): one GoogleTest program, each
# test a ctest entry; OWN_NETWORK as zuva_own_network() above.
function(zuva_test name)
  cmake_parse_arguments(ARG "OWN_NETWORK" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/src" "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    ZUVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZUVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  zuva_warnings(${name})
  if(ARG_OWN_NETWORK)
    zuva_own_network(${name})
  endif()
  # Tests are listed under GoogleTest's own names, which tables give by their name generators
  # (tests/support/case_names.hpp): the name ctest shows is the one --gtest_filter takes.
  if(ARG_LABELS)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS "${ARG_LABELS}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)
  endif()
endfunction()
