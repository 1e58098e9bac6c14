# link_test.cmake - tests that a delivered object module links on its own.
#
#   twinsieve_add_link_test(NAME <test name> SOURCE <program.cpp>
#                           LINK <object files or archives ...>
#                           [ARGS <program arguments ...>] [EXIT_CODE <n>]
#                           [INCLUDE_DIR <dir>])
#
# Adds a CTest test that, at test time, compiles SOURCE with the project's
# compiler and flags and links it with exactly the files given in LINK (object
# files, archives; generator expressions such as $<TARGET_OBJECTS:utilbox> or
# $<TARGET_FILE:kp> are fine) and nothing else of the project, then runs the
# program with ARGS and expects EXIT_CODE (default 0). Headers are found under
# INCLUDE_DIR (default: the source tree; an installed include tree works too).
# The flags are those of the build: CMAKE_CXX_FLAGS, the flags of the build
# type, the C++ standard and CMAKE_EXE_LINKER_FLAGS, so that a sanitizer build
# links its runtime too.

set(TWINSIEVE_LINK_TEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/run_link_test.cmake)

function(twinsieve_add_link_test)
  cmake_parse_arguments(LT "" "NAME;SOURCE;EXIT_CODE;INCLUDE_DIR" "LINK;ARGS" ${ARGN})
  if(NOT LT_NAME OR NOT LT_SOURCE OR NOT LT_LINK)
    message(FATAL_ERROR "twinsieve_add_link_test needs NAME, SOURCE and LINK")
  endif()
  if(NOT DEFINED LT_EXIT_CODE)
    set(LT_EXIT_CODE 0)
  endif()
  if(NOT LT_INCLUDE_DIR)
    set(LT_INCLUDE_DIR ${PROJECT_SOURCE_DIR})
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(compile_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}} -std=c++${CMAKE_CXX_STANDARD} -Wall -Wextra")
  # Lists cross the command line joined with '|'; the script splits them again.
  set(link_items)
  foreach(item ${LT_LINK})
    list(APPEND link_items "$<JOIN:${item},|>")
  endforeach()
  list(JOIN link_items "|" link_joined)
  list(JOIN LT_ARGS "|" args_joined)
  add_test(NAME ${LT_NAME}
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER}
      "-DCOMPILE_FLAGS=${compile_flags}"
      "-DLINK_FLAGS=${CMAKE_EXE_LINKER_FLAGS}"
      -DINCLUDE_DIR=${LT_INCLUDE_DIR}
      -DSOURCE=${LT_SOURCE}
      "-DLINK=${link_joined}"
      "-DARGS=${args_joined}"
      -DEXIT_CODE=${LT_EXIT_CODE}
      -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/link/${LT_NAME}
      -P ${TWINSIEVE_LINK_TEST_SCRIPT})
  set_tests_properties(${LT_NAME} PROPERTIES TIMEOUT 300)
endfunction()
