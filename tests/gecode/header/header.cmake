# header.cmake - included from tests/gecode/CMakeLists.txt: the installed
# gecode.h with its gecode_config.h, as a user's compiler sees it
# (header_check.cmake), after the install fixture of tests/CMakeLists.txt.
if(NOT DEFINED twinsieve_prefix)
  return()
endif()
# gecode_config.h as a build without CLP writes it.
set(TWINSIEVE_HAVE_MULTIKNAPSACK OFF)
configure_file(${CMAKE_SOURCE_DIR}/gecode/gecode_config.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/without_clp/gecode_config.h)
get_target_property(gecode_has_multiknapsack twinsieve_gecode TWINSIEVE_MULTIKNAPSACK)
if(NOT gecode_has_multiknapsack)
  set(gecode_has_multiknapsack OFF)
endif()
add_test(NAME gecode_header_multiknapsack
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_CXX_COMPILER}
    -DINCLUDE=${twinsieve_prefix}/${CMAKE_INSTALL_INCLUDEDIR} -DGECODE_INCLUDE=${GECODE_INCLUDE_DIR}
    -DWITHOUT=${CMAKE_CURRENT_BINARY_DIR}/without_clp/gecode_config.h
    -DWORK=${CMAKE_CURRENT_BINARY_DIR}/header_check -DSOURCE=${CMAKE_CURRENT_LIST_DIR}/user.cpp
    -DHAVE=${gecode_has_multiknapsack} -P ${CMAKE_CURRENT_LIST_DIR}/header_check.cmake)
set_tests_properties(gecode_header_multiknapsack PROPERTIES FIXTURES_REQUIRED twinsieve_installed)
