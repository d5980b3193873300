// The main of the window tests: Qt's offscreen platform, set before the
// application exists, so the tests need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifndef QUILLOX_SOUND_DEVICE_TEST
  // No sound server: the window tests count plays through the sound
  // interface and never reach the user's speakers.
  ::setenv("PULSE_SERVER", "unix:/nonexistent/quillox-test", 1);
#endif
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
