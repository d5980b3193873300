// The notification sound on the audio device: libsndfile reads the file
// as it plays (a long or many-channel file is never held in memory), Qt
// Multimedia plays it on the default output device.
//
// This is the only part of the formatter that needs the audio libraries;
// the program loads it as a module of its own (libquillox_sound) at the
// first need, so that a start without a sound loads none of them.
#ifndef QUILLOX_FORMATTER_DEVICE_SOUND_H_
#define QUILLOX_FORMATTER_DEVICE_SOUND_H_

#include <QtGlobal>
#include <memory>

#include "formatter/sound.h"

class QAudioSink;

namespace quillox {

class SoundFileStream;

class DeviceSound : public NotificationSound {
 public:
  DeviceSound();
  ~DeviceSound() override;

  // Opens the file (its header) and the output device for its format.
  Result Open(const QString& path) override;
  Result Prepare() override { return result_; }
  void Play() override;

  // For tests and diagnostics: microseconds of audio the device has taken
  // so far in the current play, and the length of the opened sound.
  qint64 PlayedMicroseconds() const;
  qint64 LengthMicroseconds() const { return length_us_; }

 private:
  std::unique_ptr<SoundFileStream> stream_;
  std::unique_ptr<QAudioSink> sink_;
  qint64 length_us_ = 0;
  Result result_ = Result::kCannotRead;
};

}  // namespace quillox

// The module's entry: a new DeviceSound, owned by the caller.
extern "C" quillox::NotificationSound* quillox_new_device_sound();

#endif  // QUILLOX_FORMATTER_DEVICE_SOUND_H_
