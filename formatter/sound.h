// The notification sound of the report window: named at start-up, played
// asynchronously at the first message of a job.
#ifndef QUILLOX_FORMATTER_SOUND_H_
#define QUILLOX_FORMATTER_SOUND_H_

#include <QString>

namespace quillox {

class NotificationSound {
 public:
  enum class Result {
    kOk,
    kCannotRead,  // missing, not a file, or not a sound the decoder reads
    kTooLong,     // longer than a notification should be
    kNoDevice,    // no output device (no audio server) can play it
  };

  virtual ~NotificationSound() = default;
  // Takes the sound file `path`. What is checked here depends on the
  // implementation: DeviceSound opens file and device at once, LazySound
  // only looks at the file and leaves the rest to Prepare.
  virtual Result Open(const QString& path) = 0;
  // Makes the opened sound ready to play (decoder and output device).
  // Repeated calls give the first answer.
  virtual Result Prepare() = 0;
  // Starts playing the prepared sound and returns at once. A sound still
  // playing goes on; one that has ended starts again from its beginning.
  // Without a prepared sound it does nothing.
  virtual void Play() = 0;
};

// The longest notification that is played; longer files are refused.
constexpr int kMaxSoundSeconds = 60;

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_SOUND_H_
