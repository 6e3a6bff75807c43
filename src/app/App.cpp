#include "app/App.h"

AppVersionData App::VersionData;
QStringList App::DebugEventBuffer;
std::function<void(const QString&, const QString&)> App::DebugWindowSink;

App::App(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quavero"));
  setOrganizationName(QStringLiteral("Quavero"));
  setApplicationVersion(VersionData.LongVersion);
}

App* App::instance() {
  return qobject_cast<App*>(QCoreApplication::instance());
}

void App::DebugEvent(const QString& kind, const QString& message) {
  if (DebugWindowSink) DebugWindowSink(kind, message);
  DebugEventBuffer.append(kind + QStringLiteral(": ") + message);
}
