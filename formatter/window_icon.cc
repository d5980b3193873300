/*
 * Wraps a file name in an icon engine that builds the real QIcon at the first request and forwards
 * to it from then on. Requests to draw, measure, add pictures or test for null go through Icon(),
 * which fills icon_ once. key and clone do not, so they leave an unread file unread.
 */
#include "formatter/window_icon.h"

#include <QIconEngine>
#include <QPainter>
#include <optional>

namespace quillox {

namespace {

// Passes every question on to the icon of the file, read at the first one.
class FileOnFirstUseEngine : public QIconEngine {
 public:
  explicit FileOnFirstUseEngine(QString file) : file_(std::move(file)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                       qreal scale) override {
    return Icon().pixmap(size, scale, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& file, const QSize& size, QIcon::Mode mode,
               QIcon::State state) override {
    Icon().addFile(file, size, mode, state);
  }
  bool isNull() override { return Icon().isNull(); }
  QString key() const override { return QStringLiteral("quillox-file-on-first-use"); }
  // QIcon calls this to detach a shared icon before changing it. A picture already read goes along
  // with the copy; otherwise the copy reads the file at its own first use.
  QIconEngine* clone() const override {
    auto* copy = new FileOnFirstUseEngine(file_);
    copy->icon_ = icon_;
    return copy;
  }

 private:
  QIcon& Icon() {
    // Filled even when the file gives no picture, so a missing file is not tried again.
    if (!icon_) icon_ = QIcon(file_);
    return *icon_;
  }

  QString file_;
  std::optional<QIcon> icon_;
};

}  // namespace

QIcon IconReadOnFirstUse(const QString& file) { return QIcon(new FileOnFirstUseEngine(file)); }

}  // namespace quillox
