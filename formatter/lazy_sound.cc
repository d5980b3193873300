/*
 * Puts off loading the audio module: Open only checks and remembers the file, Prepare loads the
 * module and opens the sound, and Play goes through Prepare. The outcome of Prepare is kept until
 * the next Open.
 */
#include "formatter/lazy_sound.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillox {

LazySound::LazySound(QStringList module_dirs) : module_dirs_(std::move(module_dirs)) {}

LazySound::~LazySound() {
  // The sound's code lives in the module, which stays loaded until the
  // process ends.
  device_.reset();
}

NotificationSound::Result LazySound::Open(const QString& path) {
  // Cleared before any check, so a failed Open leaves no earlier sound to play.
  path_.clear();
  prepared_.reset();
  device_.reset();
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return Result::kCannotRead;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Result::kCannotRead;
  path_ = path;
  return Result::kOk;
}

NotificationSound::Result LazySound::Prepare() {
  // A failure is kept as well, so later calls do not search the directories again.
  if (prepared_) return *prepared_;
  if (path_.isEmpty()) return *(prepared_ = Result::kCannotRead);
  using Factory = NotificationSound* (*)();
  Factory factory = nullptr;
  for (const QString& dir : module_dirs_) {
    const QByteArray file = QFile::encodeName(QDir(dir).filePath(QString::fromLatin1(ModuleName())));
    // Never unloaded: Qt Multimedia keeps threads of its own.
    void* module = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) continue;
    factory = reinterpret_cast<Factory>(::dlsym(module, "quillox_new_device_sound"));
    // A module that loads but lacks the function is passed over for the next directory.
    if (factory != nullptr) break;
  }
  if (factory == nullptr) return *(prepared_ = Result::kNoDevice);
  device_.reset(factory());
  return *(prepared_ = device_->Open(path_));
}

void LazySound::Play() {
  // Prepare gives kOk only from the device's own Open, so device_ is set here.
  if (Prepare() == Result::kOk) device_->Play();
}

}  // namespace quillox
