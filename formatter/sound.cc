/*
 * Decodes a whole sound file into 16-bit samples in memory and plays them through the default
 * output device. Open must succeed before Play does anything, because only a successful Open
 * creates the sink. The sink reads from buffer_, which presents the bytes of samples_.
 */
#include "formatter/sound.h"

#include <sndfile.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QMediaDevices>

namespace quillox {

namespace {

// Closes a libsndfile handle at the end of its scope.
struct SndfileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};

}  // namespace

DeviceSound::DeviceSound() = default;

DeviceSound::~DeviceSound() {
  if (sink_) sink_->stop();
}

bool DeviceSound::Open(const QString& path) {
  // The old sink goes first, as it may still be reading the buffer; a failed Open then leaves
  // nothing to play.
  sink_.reset();
  samples_.clear();
  length_us_ = 0;

  SF_INFO info{};
  const QByteArray native = QFile::encodeName(path);
  std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(native.constData(), SFM_READ, &info));
  if (!file) return false;
  // These limits also bound the size computed for the sample buffer below.
  if (info.channels <= 0 || info.channels > 8 || info.samplerate <= 0 || info.samplerate > 384000 ||
      info.frames <= 0 || info.frames > kMaxSeconds * static_cast<sf_count_t>(info.samplerate)) {
    return false;
  }
  QByteArray samples(static_cast<qsizetype>(info.frames * info.channels * sizeof(short)),
                     Qt::Uninitialized);
  const sf_count_t read =
      sf_readf_short(file.get(), reinterpret_cast<short*>(samples.data()), info.frames);
  if (read <= 0) return false;
  // Fewer frames than the header announced may be decoded, so the uninitialised rest is cut off.
  samples.truncate(static_cast<qsizetype>(read * info.channels * sizeof(short)));

  const QAudioDevice device = QMediaDevices::defaultAudioOutput();
  if (device.isNull()) return false;
  QAudioFormat format;
  format.setSampleRate(info.samplerate);
  format.setChannelCount(info.channels);
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) return false;

  samples_ = std::move(samples);
  // For example, 13230 frames at 44100 Hz last 300000 microseconds.
  length_us_ = read * 1000000 / info.samplerate;
  // QBuffer does not accept new data while it is open.
  buffer_.close();
  buffer_.setData(samples_);
  sink_ = std::make_unique<QAudioSink>(device, format);
  return true;
}

void DeviceSound::Play() {
  if (!sink_) return;
  if (sink_->state() == QAudio::ActiveState) return;
  sink_->stop();
  buffer_.close();
  // Reopening puts the read position back at the start, so a sound that has ended plays again in
  // full.
  buffer_.open(QIODevice::ReadOnly);
  sink_->start(&buffer_);
}

qint64 DeviceSound::PlayedMicroseconds() const { return sink_ ? sink_->processedUSecs() : 0; }

}  // namespace quillox
