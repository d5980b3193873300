// The notification sound of the report window: opened once at start-up,
// played asynchronously at the first message of a job.
#ifndef QUILLOX_FORMATTER_SOUND_H_
#define QUILLOX_FORMATTER_SOUND_H_

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <memory>

class QAudioSink;

namespace quillox {

class NotificationSound {
 public:
  virtual ~NotificationSound() = default;
  // Opens the sound file `path` and the output device for it. False when
  // the file is missing, cannot be decoded, or no device can play it; the
  // sound then stays closed.
  virtual bool Open(const QString& path) = 0;
  // Starts playing the opened sound and returns at once. A sound still
  // playing goes on; one that has ended starts again from its beginning.
  // Without an open sound it does nothing.
  virtual void Play() = 0;
};

// libsndfile decodes the whole file into 16-bit samples at Open; Qt
// Multimedia plays them on the default output device.
class DeviceSound : public NotificationSound {
 public:
  DeviceSound();
  ~DeviceSound() override;

  bool Open(const QString& path) override;
  void Play() override;

  // For tests and diagnostics: microseconds of audio the device has taken
  // so far in the current play, and the length of the opened sound.
  qint64 PlayedMicroseconds() const;
  qint64 LengthMicroseconds() const { return length_us_; }

  // A notification longer than this is refused rather than held in memory.
  static constexpr qint64 kMaxSeconds = 60;

 private:
  QByteArray samples_;  // interleaved 16-bit PCM
  QBuffer buffer_;
  std::unique_ptr<QAudioSink> sink_;
  qint64 length_us_ = 0;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_SOUND_H_
