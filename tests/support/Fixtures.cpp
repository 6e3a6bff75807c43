#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

namespace testsupport {

QString FixturePath(const QString& relativePath) {
  return QStringLiteral(QV_FIXTURES_DIR "/") + relativePath;
}

QByteArray ReadFixture(const QString& relativePath) {
  QFile f(FixturePath(relativePath));
  if (!f.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "missing fixture " << relativePath.toStdString();
    return QByteArray();
  }
  return f.readAll();
}

}  // namespace testsupport
