# multiknapsack.cmake - included from tests/gecode/CMakeLists.txt: the
# multiknapsack's tests, when the module was built with it (CLP found).
get_target_property(twinsieve_with_mkp twinsieve_gecode TWINSIEVE_MULTIKNAPSACK)
if(twinsieve_with_mkp)
  add_executable(test_multiknapsack ${CMAKE_CURRENT_LIST_DIR}/test_multiknapsack.cpp)
  target_link_libraries(test_multiknapsack PRIVATE twinsieve_gecode GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_multiknapsack PRIVATE
    TWINSIEVE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  find_package(CBC)
  if(CBC_FOUND)  # optima against CBC as well
    target_compile_definitions(test_multiknapsack PRIVATE TWINSIEVE_HAVE_CBC_MODEL=1)
    target_link_libraries(test_multiknapsack PRIVATE CBC::CBC)
  endif()
  gtest_discover_tests(test_multiknapsack DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 1200)
  # multiknapsack's own item branching.
  add_executable(test_mkp_branching ${CMAKE_CURRENT_LIST_DIR}/test_mkp_branching.cpp)
  target_link_libraries(test_mkp_branching PRIVATE twinsieve_gecode GTest::gtest GTest::gtest_main)
  gtest_discover_tests(test_mkp_branching DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  # The options as multiknapsack checks them.
  add_executable(test_multiknapsack_options ${CMAKE_CURRENT_LIST_DIR}/test_multiknapsack_options.cpp)
  target_link_libraries(test_multiknapsack_options PRIVATE twinsieve_gecode GTest::gtest
                        GTest::gtest_main)
  gtest_discover_tests(test_multiknapsack_options DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endif()
