# multiknapsack.cmake - included from gecode/CMakeLists.txt: the
# multidimensional knapsack (multiknapsack.cpp, surrogate.cpp) joins the
# module's target when CLP is found, for the LP that weighs its rows, and
# gecode_config.h says whether it did.
find_package(CLP)
if(CLP_FOUND)
  target_sources(twinsieve_gecode PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/multiknapsack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surrogate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cardinality.cpp         # counts of items and their rows
    ${CMAKE_CURRENT_LIST_DIR}/cardinality_search.cpp  # K = sum x in the search
    ${CMAKE_CURRENT_LIST_DIR}/mkp_heuristic.cpp       # the first solution
    ${CMAKE_CURRENT_LIST_DIR}/mkp_lns.cpp             # improved by LNS
    ${CMAKE_CURRENT_LIST_DIR}/mkp_count_search.cpp    # and by searches of single counts
    ${CMAKE_CURRENT_LIST_DIR}/mkp_node_lp.cpp         # the LP solved again in the search
    ${CMAKE_CURRENT_LIST_DIR}/threshold_point.cpp)    # a point reaching a threshold
  target_link_libraries(twinsieve_gecode PUBLIC CLP::CLP)
  # Read by tests/ and bench/ to build what needs the multiknapsack.
  set_property(TARGET twinsieve_gecode PROPERTY TWINSIEVE_MULTIKNAPSACK ON)
  twinsieve_module_status("multiknapsack (twinsieve::multiknapsack, in the gecode module)"
    "built (CLP ${PC_CLP_VERSION} found)")
else()
  twinsieve_module_status("multiknapsack (twinsieve::multiknapsack, in the gecode module)"
    "not built (CLP not found: apt-get install coinor-libclp-dev)")
endif()

# gecode.h declares the multiknapsack only where gecode_config.h says it was
# built, so that a program calling it without CLP fails to compile instead of
# to link. The header is found beside gecode.h once installed, through the
# target's include directory in the build tree.
set(TWINSIEVE_HAVE_MULTIKNAPSACK ${CLP_FOUND})
set(TWINSIEVE_GECODE_CONFIG_DIR ${CMAKE_CURRENT_BINARY_DIR}/config)
configure_file(${CMAKE_CURRENT_LIST_DIR}/gecode_config.h.in
               ${TWINSIEVE_GECODE_CONFIG_DIR}/gecode_config.h)
target_include_directories(twinsieve_gecode PUBLIC
  $<BUILD_INTERFACE:${TWINSIEVE_GECODE_CONFIG_DIR}>)
install(FILES ${TWINSIEVE_GECODE_CONFIG_DIR}/gecode_config.h
        DESTINATION ${TWINSIEVE_INCLUDE_INSTALL_DIR})
twinsieve_package_depends(EXPECT ${CMAKE_INSTALL_INCLUDEDIR}/twinsieve/gecode_config\\.h)
