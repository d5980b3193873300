// The start-up yardstick of the window program: a bare Qt Widgets program
// that shows one label and quits as soon as the event loop runs.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label(QStringLiteral("Quillox"));
  label.show();
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return QApplication::exec();
}
