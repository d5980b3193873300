// The settings window's place under a real X server with a window manager
// (Xvfb and openbox, started here): a place saved and restored is the same
// place, however large the window manager's frame.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <cstdlib>
#include <memory>
#include <string>

#include "formatter/gui_test_doubles.h"
#include "formatter/main_form.h"
#include "platform/profile_file.h"
#include "testing/disk_files.h"
#include "testing/x_server.h"

// The window manager's process, when one runs.
static pid_t window_manager = -1;

namespace quillox {
namespace {

namespace fs = std::filesystem;

// Lets events run for `ms` milliseconds.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents();
    QThread::msleep(5);
  }
}

std::pair<std::string, std::string> SavedPlace(const fs::path& ini) {
  ProfileFile file;
  file.Load(ini);
  return {file.Read("Other", "RunXpos").value_or(""), file.Read("Other", "RunYpos").value_or("")};
}

TEST(WindowPlaceTest, APlaceSavedAndRestoredIsTheSamePlace) {
  if (window_manager <= 0) GTEST_SKIP() << "no Xvfb or openbox here";
  testing::TempDir dir;
  testing::WriteBytes(dir.path() / "QUILLOX.INI",
                      "[Other]\r\nRunNormal=1\r\nRunXpos=200\r\nRunYpos=150\r\n");
  // Three rounds: start, save (answering Yes to the place question), end.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    testing::RecordingMessageBoxes boxes;
    boxes.answers = {true};
    testing::ScriptedOpenDialog dialog;
    testing::CountingSound sound;
    auto form = std::make_unique<TMainForm>(boxes, dialog, sound);
    form->setQuit([] {});
    form->FormCreate(dir.path() / "quillox", {});
    form->show();
    // Until the window manager has framed the window.
    QElapsedTimer clock;
    clock.start();
    while (form->frameGeometry() == form->geometry() && clock.elapsed() < 5000) Settle(20);
    Settle(200);
    ASSERT_NE(form->frameGeometry(), form->geometry()) << "the window got no frame";
    form->SaveButtonClick();
    EXPECT_EQ(SavedPlace(dir.path() / "QUILLOX.INI"), std::make_pair(std::string("200"), std::string("150")))
        << "frame at " << form->frameGeometry().x() << "," << form->frameGeometry().y()
        << ", client at " << form->geometry().x() << "," << form->geometry().y();
  }
}

}  // namespace
}  // namespace quillox

// Under LeakSanitizer: the D-Bus library keeps a buffer for good once Qt's
// X11 platform has asked the session bus about the desktop; it is not this
// program's to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

// Starts Xvfb on a free display and openbox on it; both end with the tests.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests (at build time) needs no display.
  std::unique_ptr<quillox::testing::XServer> xvfb;
  if (!GTEST_FLAG_GET(list_tests)) xvfb = std::make_unique<quillox::testing::XServer>();
  const std::string display = xvfb ? xvfb->display() : std::string();
  if (!display.empty()) {
    ::setenv("DISPLAY", display.c_str(), 1);
    window_manager = ::fork();
    if (window_manager == 0) {
      ::execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::usleep(500'000);  // openbox takes the screen
    int status = 0;
    if (::waitpid(window_manager, &status, WNOHANG) == window_manager) window_manager = -1;
  }
  ::setenv("QT_QPA_PLATFORM", display.empty() ? "offscreen" : "xcb", 1);
  ::setenv("PULSE_SERVER", "unix:/nonexistent/quillox-test", 1);
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  if (window_manager > 0) {
    ::kill(window_manager, SIGTERM);
    ::waitpid(window_manager, nullptr, 0);
  }
  xvfb.reset();
  return result;
}
