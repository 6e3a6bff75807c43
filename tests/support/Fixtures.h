#pragma once

#include <QByteArray>
#include <QString>

namespace testsupport {

// Bytes of a file under tests/fixtures; fails the test when it is missing.
QByteArray ReadFixture(const QString& relativePath);
QString FixturePath(const QString& relativePath);

// A page-fetch helper package in `folder` whose main module is `mainSource`; true when written.
bool WriteHelperPackage(const QString& folder, const QByteArray& mainSource);

}  // namespace testsupport
