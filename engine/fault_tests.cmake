# Failing files at every position, and regression tests for the faults that
# fuzzing and soaking found.
add_executable(fault_tests
  fault_tests.cc
  robustness_test.cc
)
target_link_libraries(fault_tests PRIVATE quillox_engine quillox_test_support GTest::gtest_main)
quillox_add_test(fault_tests)
