#pragma once

// Shared by the site tests: running a download's phases the way the main window does, and reading
// what the parsers wrote to the debug log.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/App.h"
#include "sites/modQV.h"
#include "support/Fixtures.h"
#include "support/QtGTest.h"

namespace sitetest {

struct Download {
  QString secondAddress;  // empty for single-document sites
  Lyrics record;
};

// First phase on the page; when it names a second document, the second phase on `second`.
inline Download RunPhases(const QString& url, const QByteArray& page, const QByteArray& second = {}) {
  Download d;
  d.record.Reset();
  d.secondAddress = modQV::ParsePage(url, page, d.record);
  if (!d.secondAddress.isEmpty()) modQV::ParseLyrics(second, d.record);
  return d;
}

inline QByteArray Fixture(const char* path) {
  return testsupport::ReadFixture(QStringLiteral("sites/") + QString::fromUtf8(path));
}

// Lines written to the debug log since the last call.
inline QStringList TakeLog() {
  const QStringList lines = App::DebugEventBuffer;
  App::DebugEventBuffer.clear();
  return lines;
}

}  // namespace sitetest
