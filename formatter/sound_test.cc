#include "formatter/sound.h"

#include <gtest/gtest.h>

#include "formatter/sound_test_util.h"
#include "formatter/window_text.h"
#include "testing/disk_files.h"

namespace quillox {
namespace {

using testing::TempDir;

QString PathOf(const std::filesystem::path& p) { return FromNative(p.native()); }

TEST(DeviceSoundTest, RefusesMissingAndUndecodableFiles) {
  TempDir dir;
  testing::WriteBytes(dir.path() / "text.wav", "RIFF but not really a wave file");
  testing::WriteBytes(dir.path() / "empty.wav", "");
  DeviceSound sound;
  EXPECT_FALSE(sound.Open(PathOf(dir.path() / "missing.wav")));
  EXPECT_FALSE(sound.Open(PathOf(dir.path() / "text.wav")));
  EXPECT_FALSE(sound.Open(PathOf(dir.path() / "empty.wav")));
  EXPECT_FALSE(sound.Open(PathOf(dir.path())));  // a directory
  sound.Play();                                  // nothing open: nothing happens
  EXPECT_EQ(sound.PlayedMicroseconds(), 0);
}

TEST(DeviceSoundTest, GoodFileWithoutAnOutputDeviceCountsAsCannotOpen) {
  // This test program points PulseAudio at a server that does not exist.
  TempDir dir;
  ASSERT_TRUE(testing::WriteToneWav(dir.path() / "chime.wav", 200));
  DeviceSound sound;
  EXPECT_FALSE(sound.Open(PathOf(dir.path() / "chime.wav")));
}

}  // namespace
}  // namespace quillox
