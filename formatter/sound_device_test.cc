// Plays a real WAV into a PulseAudio null sink of the test's own: a private
// server with its own runtime directory, started before Qt looks for audio
// devices and stopped at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "formatter/sound.h"
#include "formatter/sound_test_util.h"
#include "formatter/window_text.h"
#include "testing/disk_files.h"

namespace quillox {
namespace {

namespace fs = std::filesystem;

class PrivatePulseServer {
 public:
  explicit PrivatePulseServer(const fs::path& runtime) : socket_(runtime / "native") {
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PULSE_RUNTIME_PATH", runtime.c_str(), 1);
    ::setenv("HOME", runtime.c_str(), 1);  // its cookie and state stay here
    ::setenv("PULSE_SERVER", ("unix:" + socket_.string()).c_str(), 1);
    const std::string socket_module =
        "module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execlp("pulseaudio", "pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1",
               "--disallow-exit", "--use-pid-file=no", "--system=false",
               "--load=module-null-sink sink_name=quillox_test", "--load", socket_module.c_str(),
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Wait (at most 10 s) for the socket.
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      std::error_code ec;
      if (fs::exists(socket_, ec)) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      ::usleep(50'000);
    }
  }
  ~PrivatePulseServer() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }

  bool running() const {
    std::error_code ec;
    return pid_ > 0 && fs::exists(socket_, ec);
  }

 private:
  fs::path socket_;
  pid_t pid_ = -1;
};

TEST(SoundDeviceTest, PlaysAWaveIntoANullSinkOncePerPlayAndAgainAfterTheEnd) {
  testing::TempDir runtime;
  ::chmod(runtime.path().c_str(), 0700);
  PrivatePulseServer server(runtime.path());
  if (!server.running()) GTEST_SKIP() << "pulseaudio could not start a private server here";

  ASSERT_TRUE(testing::WriteToneWav(runtime.path() / "chime.wav", 300));
  DeviceSound sound;
  ASSERT_TRUE(sound.Open(FromNative((runtime.path() / "chime.wav").native())));
  EXPECT_EQ(sound.LengthMicroseconds(), 300'000);

  // Play returns at once; the device takes the sound while events run.
  for (int round = 0; round < 2; ++round) {
    QElapsedTimer clock;
    clock.start();
    sound.Play();
    EXPECT_LT(clock.elapsed(), 250) << "Play waited for the sound";
    while (sound.PlayedMicroseconds() < sound.LengthMicroseconds() && clock.elapsed() < 10'000) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
    EXPECT_GE(sound.PlayedMicroseconds(), sound.LengthMicroseconds()) << "round " << round;
    // Let the sink notice the end before the next play starts over.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) {
      QCoreApplication::processEvents();
      QThread::msleep(10);
    }
  }
}

}  // namespace
}  // namespace quillox
