/*
 * Plays a sound file through an audio sink that pulls 16-bit samples from a stream, which decodes
 * them on demand. Open checks the header, the length and the device's format before it builds the
 * stream and the sink, and keeps its result for Prepare. Play rewinds and restarts that same pair,
 * and does nothing until an Open has succeeded.
 */
#include "formatter/device_sound.h"

#include <sndfile.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>

namespace quillox {

// The samples of a sound file as 16-bit PCM, read from the file as the
// device asks for them.
class SoundFileStream : public QIODevice {
 public:
  // nullptr when the file cannot be read as sound.
  static std::unique_ptr<SoundFileStream> Open(const QString& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (file == nullptr) return nullptr;
    // The constructor is private, so make_unique cannot reach it. From here the stream owns the
    // handle and closes it in its destructor.
    return std::unique_ptr<SoundFileStream>(new SoundFileStream(file, info));
  }
  ~SoundFileStream() override { sf_close(file_); }

  const SF_INFO& info() const { return info_; }
  // Back to the first sample, for the next play.
  bool Rewind() {
    frames_read_ = 0;
    return sf_seek(file_, 0, SEEK_SET) == 0;
  }

  bool isSequential() const override { return true; }
  bool atEnd() const override { return frames_read_ >= info_.frames; }
  // With 100 stereo frames left this is 100 * 4 = 400 bytes, plus whatever QIODevice has buffered.
  qint64 bytesAvailable() const override {
    return (info_.frames - frames_read_) * FrameBytes() + QIODevice::bytesAvailable();
  }

 protected:
  qint64 readData(char* data, qint64 max_bytes) override {
    // Whole frames only: a request for 10 bytes of stereo reads 2 frames and returns 8 bytes.
    const sf_count_t frames = max_bytes / FrameBytes();
    if (frames <= 0) return 0;
    const sf_count_t got = sf_readf_short(file_, reinterpret_cast<short*>(data), frames);
    if (got <= 0) return 0;  // the end: the sink goes idle
    frames_read_ += got;
    return got * FrameBytes();
  }
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  SoundFileStream(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  qint64 FrameBytes() const { return static_cast<qint64>(info_.channels) * sizeof(short); }

  SNDFILE* file_;
  SF_INFO info_;
  sf_count_t frames_read_ = 0;
};

DeviceSound::DeviceSound() = default;

DeviceSound::~DeviceSound() {
  // The sink pulls from the stream through a plain pointer, so it is stopped while the stream
  // still exists.
  if (sink_) sink_->stop();
}

NotificationSound::Result DeviceSound::Open(const QString& path) {
  // The sink goes first, as it may still be reading from the stream.
  sink_.reset();
  stream_.reset();
  length_us_ = 0;
  result_ = Result::kCannotRead;

  auto stream = SoundFileStream::Open(path);
  if (!stream) return result_;
  const SF_INFO& info = stream->info();
  if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 ||
      info.samplerate > 384000 || info.frames <= 0) {
    return result_;
  }
  // Multiplying the limit by the rate avoids the rounding of a division; a sound of exactly the
  // longest length passes.
  if (info.frames > kMaxSoundSeconds * static_cast<sf_count_t>(info.samplerate)) {
    return result_ = Result::kTooLong;
  }

  // Set ahead for both device failures below.
  result_ = Result::kNoDevice;
  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return result_;
  QAudioFormat format;
  format.setSampleRate(info.samplerate);
  format.setChannelCount(info.channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return result_;

  // Multiplied before dividing to keep fractions of a second: 22050 frames at 44100 Hz give
  // 500000.
  length_us_ = info.frames * 1000000 / info.samplerate;
  stream_ = std::move(stream);
  sink_ = std::make_unique<QAudioSink>(device, format);
  return result_ = Result::kOk;
}

void DeviceSound::Play() {
  if (!sink_) return;
  // A call during playback is ignored and does not restart the sound.
  if (sink_->state() == QAudio::ActiveState) return;
  // After a finished play the sink is idle and the stream still open at its end. Both are shut
  // first, because a QIODevice must be closed before it is opened again, and the rewind makes
  // atEnd false for the new play.
  sink_->stop();
  stream_->close();
  if (!stream_->Rewind() || !stream_->open(QIODevice::ReadOnly)) return;
  sink_->start(stream_.get());
}

qint64 DeviceSound::PlayedMicroseconds() const { return sink_ ? sink_->processedUSecs() : 0; }

}  // namespace quillox

extern "C" quillox::NotificationSound* quillox_new_device_sound() {
  return new quillox::DeviceSound();
}
