# multiknapsack.cmake - included from gecode/CMakeLists.txt: the
# multidimensional knapsack (multiknapsack.cpp, surrogate.cpp) joins the
# module's target when CLP is found, for the LP that weighs its rows.
find_package(CLP)
if(CLP_FOUND)
  target_sources(twinsieve_gecode PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/multiknapsack.cpp
    ${CMAKE_CURRENT_LIST_DIR}/surrogate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cardinality.cpp         # counts of items and their rows
    ${CMAKE_CURRENT_LIST_DIR}/cardinality_search.cpp  # K = sum x in the search
    ${CMAKE_CURRENT_LIST_DIR}/mkp_heuristic.cpp       # the first solution
    ${CMAKE_CURRENT_LIST_DIR}/mkp_lns.cpp             # improved by LNS
    ${CMAKE_CURRENT_LIST_DIR}/mkp_node_lp.cpp)        # the LP solved again in the search
  target_link_libraries(twinsieve_gecode PUBLIC CLP::CLP)
  target_compile_definitions(twinsieve_gecode PUBLIC TWINSIEVE_HAVE_MULTIKNAPSACK=1)
  # Read by tests/ and bench/ to build what needs the multiknapsack.
  set_property(TARGET twinsieve_gecode PROPERTY TWINSIEVE_MULTIKNAPSACK ON)
  message(STATUS "CLP found: twinsieve::multiknapsack is built")
else()
  message(STATUS "CLP not found (apt-get install coinor-libclp-dev): "
                 "twinsieve::multiknapsack is not built")
endif()
