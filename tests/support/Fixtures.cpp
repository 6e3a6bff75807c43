/*
 * Finds fixtures below a folder fixed at build time, reads them whole, and writes a two-file
 * Python package.
 */
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace testsupport {

QString FixturePath(const QString& relativePath) {
  return QStringLiteral(QV_FIXTURES_DIR "/") + relativePath;
}

QByteArray ReadFixture(const QString& relativePath) {
  QFile f(FixturePath(relativePath));
  if (!f.open(QIODevice::ReadOnly)) {
    // Records a failure without ending the test, which goes on with the empty array returned here.
    ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
    return QByteArray();
  }
  return f.readAll();
}

bool WriteHelperPackage(const QString& folder, const QByteArray& mainSource) {
  if (!QDir(folder).mkpath(QStringLiteral("qv_core"))) return false;
  QFile init(folder + QStringLiteral("/qv_core/__init__.py"));
  QFile main(folder + QStringLiteral("/qv_core/main.py"));
  // Opening for writing truncates: __init__.py is left empty, and a main.py from an earlier call
  // is replaced.
  if (!init.open(QIODevice::WriteOnly) || !main.open(QIODevice::WriteOnly)) return false;
  return main.write(mainSource) == mainSource.size();
}

}  // namespace testsupport
