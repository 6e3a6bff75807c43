// What the tests of the tag writers share: a folder of the test's and the store that writes into it.

#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include "support/QtGTest.h"
#include "trackfile/TrackFile.h"

namespace tagstest {

inline ::testing::AssertionResult Wrote(const trackfile::WriteResult& result) {
  if (result.Written()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not written: " << result.reason.toStdString();
}

inline QString UrlOf(const QString& path) {
  return QUrl::fromLocalFile(path).toString();
}

inline const QString kNewLyrics = U(u8"君の名を呼ぶ\nCall your name\n\n二番 — 𠮷野家");

class TagLibLyricsStoreTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  trackfile::TagLibLyricsStore store_;
};

}  // namespace tagstest
