// The main of the tests that need a real X server: one private Xvfb for
// the whole binary, and Qt's X11 platform on it.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "assist/app_setup.h"
#include "assist/x11/x_server.h"

int main(int argc, char** argv) {
  crvl::testing::XServer server;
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
