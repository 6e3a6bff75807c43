/*
 * Looks up a python3 interpreter and the helper package, then passes both to the inherited
 * ExecuteCommand. Each lookup reports its own failure through Completed and returns an empty
 * string, which Execute takes as the sign to stop. The interpreter comes first, so when both are
 * missing only its message is sent.
 */
#include "net/QVPython.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QString packageOverride;
}

void QVPython::OverridePackageLocation(const QString& path) {
  packageOverride = path;
}

QStringList QVPython::PackageLocations() {
  if (!packageOverride.isEmpty()) return {packageOverride};
  const QString name = QStringLiteral("package.zip");
  const QString dir = QCoreApplication::applicationDirPath();
  // For a program in /opt/bin these are /opt/bin/package.zip and /opt/share/quavero/package.zip.
  QStringList places = {dir + u'/' + name, QDir::cleanPath(dir + QStringLiteral("/../share/quavero/") + name)};
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    places.append(data + QStringLiteral("/quavero/") + name);
#ifdef QV_BUILD_PACKAGE_ZIP
  places.append(QStringLiteral(QV_BUILD_PACKAGE_ZIP));
#endif
  return places;
}

QString QVPython::PythonExecutable() {
  const QStringList path = Environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
  // Given an empty list, findExecutable would search this process's own PATH instead of the one in
  // Environment.
  const QString found = path.isEmpty() ? QString() : QStandardPaths::findExecutable(QStringLiteral("python3"), path);
  if (found.isEmpty()) NotifyCompleted(-1, QByteArray("コマンドが見つかりません。"));
  return found;
}

QString QVPython::PythonPackage() {
  // A folder holding the package works on PYTHONPATH as well as the zip.
  for (const QString& place : PackageLocations()) {
    if (QFileInfo::exists(place)) return place;
  }
  NotifyCompleted(-1, QByteArray("必要なパッケージファイルが見つかりません。"));
  return QString();
}

void QVPython::Execute(const QStringList& arguments, qint64 timeout) {
  const QString interpreter = PythonExecutable();
  if (interpreter.isEmpty()) return;
  const QString package = PythonPackage();
  if (package.isEmpty()) return;
  // Replaces a PYTHONPATH that Environment already holds.
  Environment.insert(QStringLiteral("PYTHONPATH"), package);
  ExecuteCommand(interpreter, arguments, timeout);
}

void QVPython::NotifyCompleted(qint64 exitCode, const QByteArray& output) {
  Q_EMIT Completed(exitCode, output);
}
