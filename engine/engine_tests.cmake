# Tests of the engine's core: text operations, token reader, wrapper,
# messages and file operations, the text-file layer, the post and pri runs.
add_executable(engine_tests
  run_state_test.cc
  reader_test.cc
  prohibited_test.cc
  wrapper_test.cc
  layout_options_test.cc
  mail_safety_test.cc
  messages_test.cc
  text_file_test.cc
  line_end_test.cc
  post_run_test.cc
  pri_run_test.cc
  reflow_test.cc
  utf8_test.cc
  utf8_property_test.cc
)
target_link_libraries(engine_tests PRIVATE quillox_engine quillox_test_support GTest::gtest_main)
quillox_add_test(engine_tests)
