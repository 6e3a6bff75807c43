#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Bytes of a file under tests/fixtures; fails the test when it is missing.
QByteArray ReadFixture(const QString& relativePath);
QString FixturePath(const QString& relativePath);

}  // namespace testsupport
