#include "app/App.h"

#include <QFontDatabase>
#include <QWidget>

AppVersionData App::VersionData;
QStringList App::DebugEventBuffer;
std::function<void(const QString&, const QString&)> App::DebugWindowSink;
std::shared_ptr<CookieManager> App::HTTPCookieManager = std::make_shared<CookieManager>();
QPointer<QWidget> App::CurrentWindow;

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

void App::SelfActivate() {
  QWidget* window = CurrentWindow.data();
  if (!window) return;
  // Window systems may refuse to hand over the focus; the dialog that asked shows all the same.
  window->raise();
  window->activateWindow();
}

QString App::DefaultFontModern() {
  const QString family = QCoreApplication::translate("App", "Noto Sans CJK JP");
  if (QFontDatabase::hasFamily(family)) return family;
  return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}
