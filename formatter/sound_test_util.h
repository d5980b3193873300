// Writes small sound files for the sound tests.
#ifndef QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_
#define QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_

#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <vector>

namespace quillox::testing {

// A mono 16-bit WAV of a 880 Hz tone, `milliseconds` long at 44.1 kHz.
inline bool WriteToneWav(const std::filesystem::path& path, int milliseconds) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<short> samples(static_cast<size_t>(info.samplerate) * milliseconds / 1000);
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<short>(8000 * std::sin(2 * M_PI * 880 * i / info.samplerate));
  }
  const sf_count_t written =
      sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
  return written == static_cast<sf_count_t>(samples.size());
}

}  // namespace quillox::testing

#endif  // QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_
