// The sound file checks, without an audio server (this test program points
// PulseAudio at one that does not exist).
#include <gtest/gtest.h>

#include "formatter/device_sound.h"
#include "formatter/lazy_sound.h"
#include "formatter/sound_test_util.h"
#include "formatter/window_text.h"
#include "testing/disk_files.h"

namespace quillox {
namespace {

using testing::TempDir;
using Result = NotificationSound::Result;

QString PathOf(const std::filesystem::path& p) { return FromNative(p.native()); }

// One DeviceSound object is used for all the files, so each refusal must also leave it ready for
// the next Open.
TEST(DeviceSoundTest, RefusesMissingUndecodableAndOverlongFiles) {
  TempDir dir;
  testing::WriteBytes(dir.path() / "text.wav", "RIFF but not really a wave file");
  testing::WriteBytes(dir.path() / "empty.wav", "");
  // At 61 seconds the file is one second over the limit, and the low sample rate keeps it small.
  ASSERT_TRUE(testing::WriteToneWav(dir.path() / "long.wav", (kMaxSoundSeconds + 1) * 1000, 8000));
  DeviceSound sound;
  EXPECT_EQ(sound.Open(PathOf(dir.path() / "missing.wav")), Result::kCannotRead);
  EXPECT_EQ(sound.Open(PathOf(dir.path() / "text.wav")), Result::kCannotRead);
  EXPECT_EQ(sound.Open(PathOf(dir.path() / "empty.wav")), Result::kCannotRead);
  EXPECT_EQ(sound.Open(PathOf(dir.path())), Result::kCannotRead);  // a directory
  // With no audio server here, this answer shows that the length is judged before a device is
  // looked for.
  EXPECT_EQ(sound.Open(PathOf(dir.path() / "long.wav")), Result::kTooLong);
  sound.Play();  // nothing open: nothing happens
  EXPECT_EQ(sound.PlayedMicroseconds(), 0);
}

// Getting as far as the missing device means that the file itself was accepted. Prepare must then
// repeat the answer Open gave.
TEST(DeviceSoundTest, AGoodFileWithoutAnAudioServerIsSaidToLackADevice) {
  TempDir dir;
  ASSERT_TRUE(testing::WriteToneWav(dir.path() / "chime.wav", 200));
  DeviceSound sound;
  EXPECT_EQ(sound.Open(PathOf(dir.path() / "chime.wav")), Result::kNoDevice);
  EXPECT_EQ(sound.Prepare(), Result::kNoDevice);
}

TEST(LazySoundTest, LooksAtTheFileFirstAndLoadsTheModuleToPrepare) {
  TempDir dir;
  ASSERT_TRUE(testing::WriteToneWav(dir.path() / "chime.wav", 200));
  testing::WriteBytes(dir.path() / "text.wav", "not a sound");
  // Each case holds the answer expected from Open, which only looks at the file, and the one from
  // Prepare, which needs the module.
  struct Case {
    const char* file;
    QStringList module_dirs;
    Result opened, prepared;
  };
  // The first directory does not exist, so the search has to go on to the second. The last case
  // has only the missing directory, and a module that cannot be found is answered with kNoDevice.
  const QStringList module = {QStringLiteral("/nonexistent"), QStringLiteral(QUILLOX_SOUND_MODULE_DIR)};
  const Case cases[] = {
      {"missing.wav", module, Result::kCannotRead, Result::kCannotRead},
      {"", module, Result::kCannotRead, Result::kCannotRead},  // the directory
      {"text.wav", module, Result::kOk, Result::kCannotRead},  // decoded only by the module
      {"chime.wav", module, Result::kOk, Result::kNoDevice},   // no audio server here
      {"chime.wav", {QStringLiteral("/nonexistent")}, Result::kOk, Result::kNoDevice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LazySound sound(c.module_dirs);
    EXPECT_EQ(sound.Open(PathOf(dir.path() / c.file)), c.opened);
    EXPECT_EQ(sound.Prepare(), c.prepared);
    // The second call checks that the first answer is kept, also after a failure.
    EXPECT_EQ(sound.Prepare(), c.prepared);
    sound.Play();  // nothing to play: nothing happens
  }
}

}  // namespace
}  // namespace quillox
