# header_check.cmake - the installed <twinsieve/gecode.h> declares the
# multiknapsack exactly when the build has it, by its own gecode_config.h and
# no flag of the user's: user.cpp is compiled (syntax only) against the
# installed headers, and against a copy of them whose gecode_config.h is that
# of a build without CLP. Without the multiknapsack, its call is the one
# compile error. Each installed header below twinsieve/gecode/ compiles
# alone. Run with cmake -P:
#   COMPILER, INCLUDE (the installed include/), GECODE_INCLUDE, WITHOUT (a
#   gecode_config.h of a build without CLP), WORK, SOURCE, HAVE (ON: built with CLP)
foreach(var COMPILER INCLUDE WITHOUT WORK SOURCE HAVE)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "header_check: ${var} is not set")
  endif()
endforeach()

# compile(<what> <include dir> <PASS|FAIL> [flags...])
function(compile what include expect)
  execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I${include} -I${GECODE_INCLUDE}
                          ${ARGN} ${SOURCE}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expect STREQUAL "PASS" AND NOT result EQUAL 0)
    message(FATAL_ERROR "header_check: ${what} does not compile:\n${out}")
  endif()
  if(expect STREQUAL "FAIL")
    if(result EQUAL 0)
      message(FATAL_ERROR "header_check: ${what} compiles")
    endif()
    # One error, and that the call (GCC's words, then Clang's; quotes vary).
    string(REGEX MATCHALL "error:" errors "${out}")
    list(LENGTH errors errors)
    if(NOT errors EQUAL 1 OR NOT out MATCHES
       "multiknapsack[^ ]* is not a member of [^ ]*twinsieve|no member named [^ ]*multiknapsack")
      message(FATAL_ERROR "header_check: ${what} fails for another reason:\n${out}")
    endif()
  endif()
  message(STATUS "${what}: ${expect}ES as it should")
endfunction()

# Each header that gecode.h includes from its folder compiles alone.
file(GLOB_RECURSE parts RELATIVE ${INCLUDE} ${INCLUDE}/twinsieve/gecode/*.h)
if(NOT parts)
  message(FATAL_ERROR "header_check: no headers installed in ${INCLUDE}/twinsieve/gecode/")
endif()
file(MAKE_DIRECTORY ${WORK})
foreach(part IN LISTS parts)
  file(WRITE ${WORK}/alone.cpp "#include <${part}>\n")
  execute_process(COMMAND ${COMPILER} -std=c++17 -fsyntax-only -I${INCLUDE} -I${GECODE_INCLUDE}
                          ${WORK}/alone.cpp
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "header_check: <${part}> does not compile alone:\n${out}")
  endif()
  message(STATUS "<${part}> compiles alone")
endforeach()

if(HAVE)
  compile("multiknapsack against the installed headers" ${INCLUDE} PASS -DCALL_MULTIKNAPSACK)
else()
  compile("multiknapsack against the installed headers" ${INCLUDE} FAIL -DCALL_MULTIKNAPSACK)
endif()

set(copy ${WORK}/include)
file(REMOVE_RECURSE ${copy})
# gecode.h with the headers it includes, its gecode_config.h replaced
# (removed first: file(COPY) passes over a file of the same time stamp).
file(COPY ${INCLUDE}/twinsieve DESTINATION ${copy})
file(REMOVE ${copy}/twinsieve/gecode_config.h)
file(COPY ${WITHOUT} DESTINATION ${copy}/twinsieve)
compile("multiknapsack without CLP" ${copy} FAIL -DCALL_MULTIKNAPSACK)
