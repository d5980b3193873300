// Writes small sound files for the sound tests.
#ifndef QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_
#define QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace quillox::testing {

// A 16-bit WAV of a 880 Hz tone, `milliseconds` long, in every channel.
inline bool WriteToneWav(const std::filesystem::path& path, int milliseconds,
                         int samplerate = 44100, int channels = 1) {
  SF_INFO info{};
  info.samplerate = samplerate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  // Written a second at a time, so a long file needs little memory here.
  const sf_count_t frames = static_cast<sf_count_t>(samplerate) * milliseconds / 1000;
  std::vector<short> second(static_cast<size_t>(samplerate) * channels);
  bool ok = true;
  for (sf_count_t done = 0; done < frames && ok;) {
    const sf_count_t n = std::min<sf_count_t>(samplerate, frames - done);
    for (sf_count_t i = 0; i < n; ++i) {
      const short v = static_cast<short>(8000 * std::sin(2 * M_PI * 880 * (done + i) / samplerate));
      for (int c = 0; c < channels; ++c) second[static_cast<size_t>(i * channels + c)] = v;
    }
    ok = sf_writef_short(file, second.data(), n) == n;
    done += n;
  }
  sf_close(file);
  return ok;
}

}  // namespace quillox::testing

#endif  // QUILLOX_FORMATTER_SOUND_TEST_UTIL_H_
