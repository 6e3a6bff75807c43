// The floor for the start-up benchmark: a bare Qt window with a line of text that takes a name on the
// session bus and answers one call there (Ping on /bench), and nothing else. It is linked with the
// program's libraries, so it loads what the program loads. Started with the name to take.

#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

// Answered from the event loop, as the program's own calls are.
class Answer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "app.quavero.BenchFloor")
 public Q_SLOTS:
  Q_SCRIPTABLE bool Ping() { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bare_window BUS-NAME\n");
    return 2;
  }
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(new QLabel(QStringLiteral("歌詞を表示します"), &window));
  window.resize(400, 300);
  window.show();
  Answer answer;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.registerObject(QStringLiteral("/bench"), &answer, QDBusConnection::ExportScriptableSlots)) return 1;
  if (!bus.registerService(QString::fromUtf8(argv[1]))) return 1;
  return app.exec();
}

#include "bare_window.moc"
