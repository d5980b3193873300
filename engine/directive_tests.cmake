# Tests of the directives with arguments: the call parser, the separators,
# @setv and the includes, mostly as whole post runs on in-memory files.
add_executable(directive_tests
  call_parser_test.cc
  directive_test_util.h
  include_test.cc
  separator_test.cc
  setv_test.cc
)
target_link_libraries(directive_tests PRIVATE quillox_engine quillox_test_support GTest::gtest_main)
quillox_add_test(directive_tests)
