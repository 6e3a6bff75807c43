// The floor for the start-up benchmark: a bare Qt window that takes a name on the session bus, and
// nothing else. Started with the name to take.

#include <QApplication>
#include <QDBusConnection>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_window BUS-NAME\n");
    return 2;
  }
  QWidget window;
  window.resize(400, 300);
  window.show();
  if (!QDBusConnection::sessionBus().registerService(QString::fromUtf8(argv[1]))) return 1;
  return app.exec();
}
