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
#include <fstream>
#include <string>

#include "formatter/device_sound.h"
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

// One server for all tests of the program: Qt Multimedia keeps its
// connection to the first server it reached.
class SoundDeviceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    runtime_ = new testing::TempDir;
    ::chmod(runtime_->path().c_str(), 0700);
    server_ = new PrivatePulseServer(runtime_->path());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete runtime_;
  }
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << "pulseaudio could not start a private server here";
  }
  static const fs::path& runtime() { return runtime_->path(); }

  static testing::TempDir* runtime_;
  static PrivatePulseServer* server_;
};
testing::TempDir* SoundDeviceTest::runtime_ = nullptr;
PrivatePulseServer* SoundDeviceTest::server_ = nullptr;

TEST_F(SoundDeviceTest, PlaysAWaveIntoANullSinkOncePerPlayAndAgainAfterTheEnd) {
  ASSERT_TRUE(testing::WriteToneWav(runtime() / "chime.wav", 300));
  DeviceSound sound;
  ASSERT_EQ(sound.Open(FromNative((runtime() / "chime.wav").native())),
            NotificationSound::Result::kOk);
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

// The resident memory of this process, in kB.
long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 16, '\n');
  }
  return -1;
}

TEST_F(SoundDeviceTest, ALargeSoundIsStreamedNotHeldInMemory) {
  // 8 channels at 96 kHz for 20 s: 30 MB of samples.
  const fs::path wav = runtime() / "big.wav";
  ASSERT_TRUE(testing::WriteToneWav(wav, 20'000, 96'000, 8));
  const long before = ResidentKilobytes();
  DeviceSound sound;
  ASSERT_EQ(sound.Open(FromNative(wav.native())), NotificationSound::Result::kOk);
  sound.Play();
  QElapsedTimer clock;
  clock.start();
  while (sound.PlayedMicroseconds() < 500'000 && clock.elapsed() < 10'000) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  EXPECT_GE(sound.PlayedMicroseconds(), 500'000) << "the sound did not play";
  const long grown = ResidentKilobytes() - before;
  EXPECT_LT(grown, 12 * 1024) << "kB held for a 30 MB sound";
}

}  // namespace
}  // namespace quillox
