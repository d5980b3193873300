// The notification sound as the program holds it: at start-up only the
// file is looked at; the audio libraries (the libquillox_sound module and
// what it needs) load when the sound is first prepared or played.
#ifndef QUILLOX_FORMATTER_LAZY_SOUND_H_
#define QUILLOX_FORMATTER_LAZY_SOUND_H_

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "formatter/sound.h"

namespace quillox {

class LazySound : public NotificationSound {
 public:
  // The module is looked for in `module_dirs`, in order.
  explicit LazySound(QStringList module_dirs);
  ~LazySound() override;

  // The file must be a regular file that can be read.
  Result Open(const QString& path) override;
  // Loads the module and opens the sound on the device. Without the
  // module: kNoDevice.
  Result Prepare() override;
  void Play() override;

  // The module's file name.
  static const char* ModuleName() { return "libquillox_sound.so"; }

 private:
  QStringList module_dirs_;
  QString path_;
  std::unique_ptr<NotificationSound> device_;
  std::optional<Result> prepared_;
};

}  // namespace quillox

#endif  // QUILLOX_FORMATTER_LAZY_SOUND_H_
