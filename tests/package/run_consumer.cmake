# run_consumer.cmake - configures, builds and runs the consumer project
# (consumer/) against the twinsieve installed under PREFIX; fails when
# find_package takes the package from anywhere else. Run with cmake -P:
#   PREFIX, BINARY_DIR, MODULES (';' as '|'), COMPILER, CXX_FLAGS, LINK_FLAGS,
#   BUILD_TYPE, VERSION, EXTRA (more configure arguments, '|'-separated)
foreach(var PREFIX BINARY_DIR COMPILER BUILD_TYPE VERSION)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_consumer: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" modules "${MODULES}")
string(REPLACE "|" ";" extra "${EXTRA}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message(STATUS "${what}:\n${out}")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "run_consumer: ${what} failed (${result})")
  endif()
endfunction()

file(REMOVE_RECURSE "${BINARY_DIR}")
# A list cannot cross execute_process as one -D argument: it goes in an
# initial cache.
file(WRITE "${BINARY_DIR}-init.cmake" "set(CONSUMER_MODULES \"${modules}\" CACHE STRING \"\")\n")
run("configure" ${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${BINARY_DIR}
    -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}"
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF
    -C ${BINARY_DIR}-init.cmake -DCONSUMER_VERSION=${VERSION} ${extra})

# The package found must be the one under test.
file(STRINGS "${BINARY_DIR}/CMakeCache.txt" found_dir REGEX "^twinsieve_DIR:")
string(REGEX REPLACE "^[^=]*=" "" found_dir "${found_dir}")
file(REAL_PATH "${found_dir}" found_dir)
file(REAL_PATH "${PREFIX}" prefix_real)
string(FIND "${found_dir}/" "${prefix_real}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "run_consumer: twinsieve was found in ${found_dir}, not under ${PREFIX}")
endif()

run("build" ${CMAKE_COMMAND} --build ${BINARY_DIR})
foreach(program consumer ${modules})
  if(NOT program STREQUAL "consumer")
    set(program consumer_${program})
  endif()
  run("${program}" ${BINARY_DIR}/${program})
endforeach()
