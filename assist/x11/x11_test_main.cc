// The main of the tests that need a real X server: one private Xvfb for
// the whole binary, and Qt's X11 platform on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assist/app_setup.h"
#include "testing/x_server.h"

// With the sanitizers, this binary's own X11 connection leaves the buffers
// of the system's D-Bus and fontconfig libraries at exit (as in
// lsan.supp); they are not crvl's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  // Listing the tests (as the build does) needs no server.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--gtest_list_tests") {
      ::testing::InitGoogleTest(&argc, argv);
      return RUN_ALL_TESTS();
    }
  }
  quillox::testing::XServer server;
  if (server.display().empty()) {
    std::fprintf(stderr, "Xvfb could not be started\n");
    return 1;
  }
  ::setenv("DISPLAY", server.display().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  int status;
  {
    QApplication app(argc, argv);
    crvl::SetUpApplication();
    ::testing::InitGoogleTest(&argc, argv);
    status = RUN_ALL_TESTS();
  }
  return status;
}
