# run_link_test.cmake - script behind twinsieve_add_link_test (link_test.cmake):
# compiles SOURCE, links it with exactly the files in LINK, runs the program and
# checks its exit code. Run with cmake -P; see link_test.cmake for the variables.
foreach(var COMPILER SOURCE LINK OUTPUT EXIT_CODE INCLUDE_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_link_test: ${var} is not set")
  endif()
endforeach()

separate_arguments(compile_flags UNIX_COMMAND "${COMPILE_FLAGS}")
separate_arguments(link_flags UNIX_COMMAND "${LINK_FLAGS}")
string(REPLACE "|" ";" link_files "${LINK}")
string(REPLACE "|" ";" program_args "${ARGS}")

foreach(file ${link_files})
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "run_link_test: ${file} does not exist; build the project first")
  endif()
endforeach()

get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
file(REMOVE "${OUTPUT}")

set(command ${COMPILER} ${compile_flags} -I${INCLUDE_DIR} ${SOURCE} ${link_files}
    ${link_flags} -o ${OUTPUT})
list(JOIN command " " shown)
message(STATUS "link: ${shown}")
execute_process(COMMAND ${command} RESULT_VARIABLE link_result
                OUTPUT_VARIABLE link_out ERROR_VARIABLE link_out)
if(NOT link_result EQUAL 0)
  message(FATAL_ERROR "run_link_test: compiling or linking failed (${link_result}):\n${link_out}")
endif()
if(NOT "${link_out}" STREQUAL "")
  message(FATAL_ERROR "run_link_test: the compiler complained:\n${link_out}")
endif()

execute_process(COMMAND ${OUTPUT} ${program_args} RESULT_VARIABLE run_result
                OUTPUT_VARIABLE run_out ERROR_VARIABLE run_err)
message(STATUS "run: exit ${run_result}\n${run_out}${run_err}")
if(NOT "${run_result}" STREQUAL "${EXIT_CODE}")
  message(FATAL_ERROR "run_link_test: ${OUTPUT} exited with ${run_result}, expected ${EXIT_CODE}")
endif()
