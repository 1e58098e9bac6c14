# multiknapsack.cmake - included from gecode/CMakeLists.txt: the
# multidimensional knapsack (mkp/) joins the
# module's target when CLP is found, for the LP that weighs its rows, and
# gecode_config.h says whether it did.
find_package(CLP)
if(CLP_FOUND)
  target_sources(twinsieve_gecode PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/mkp/multiknapsack.cpp      # the post functions
    ${CMAKE_CURRENT_LIST_DIR}/mkp/rows.cpp               # the rows and the surrogate posted
    ${CMAKE_CURRENT_LIST_DIR}/mkp/surrogate.cpp          # the LP and its surrogate row
    ${CMAKE_CURRENT_LIST_DIR}/mkp/item_order.cpp         # items by the LP
    ${CMAKE_CURRENT_LIST_DIR}/mkp/cardinality.cpp        # counts of items and their rows
    ${CMAKE_CURRENT_LIST_DIR}/mkp/cardinality_search.cpp # K = sum x in the search
    ${CMAKE_CURRENT_LIST_DIR}/mkp/node_lp.cpp            # the LP solved again in the search
    ${CMAKE_CURRENT_LIST_DIR}/mkp/branching.cpp          # the items branched by the LPs
    ${CMAKE_CURRENT_LIST_DIR}/mkp/refresh.cpp            # a few more surrogate rows on a path
    ${CMAKE_CURRENT_LIST_DIR}/mkp/heuristic.cpp          # the first solution
    ${CMAKE_CURRENT_LIST_DIR}/mkp/preproof.cpp           # the searches before the proof
    ${CMAKE_CURRENT_LIST_DIR}/mkp/lns.cpp                # improved by LNS
    ${CMAKE_CURRENT_LIST_DIR}/mkp/lds.cpp                # and by limited discrepancy search
    ${CMAKE_CURRENT_LIST_DIR}/mkp/first_solution.cpp     # the steps that find it at posting
    ${CMAKE_CURRENT_LIST_DIR}/mkp/threshold_point.cpp)   # a point reaching a threshold
  target_link_libraries(twinsieve_gecode PUBLIC CLP::CLP)
  # Its public header, included by gecode.h, where gecode.h finds it once installed.
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/mkp/multiknapsack.h
          DESTINATION ${TWINSIEVE_INCLUDE_INSTALL_DIR}/gecode/mkp)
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
