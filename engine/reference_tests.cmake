# The fast reader and wrapper against a deliberately simple reference, over
# every short line of a small alphabet.
add_executable(reference_tests
  wrapper_reference_test.cc
  ${PROJECT_SOURCE_DIR}/testing/reference_wrapper.cc
  ${PROJECT_SOURCE_DIR}/testing/reference_wrapper.h
)
target_link_libraries(reference_tests PRIVATE quillox_engine quillox_test_support GTest::gtest_main)
quillox_add_test(reference_tests NO_PRETTY_VALUES)
