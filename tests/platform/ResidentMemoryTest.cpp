#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "platform/ResidentMemory.h"
#include "support/MappedPages.h"
#include "util/TextCodec.h"

namespace {
// This program's own file's mappings.
std::map<QByteArray, testsupport::MappedPages> OwnFilesPages() {
  static const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  return testsupport::MappedPagesOf([](const QByteArray& path) { return path == self; });
}
}  // namespace

// Once the start-up has ended the program's code goes back, but for what runs next; its relocated
// constants and its data stay, and its code and constants run and read as before.
TEST(ResidentMemory, TheProgramsCodeGoesBackOnceItsStartHasEnded) {
  // The program's code and constants, run and read before: the decoding tables and their reader.
  const QString before = TextCodec::Decode(QByteArray("\x89\xcc\x8e\x8c"), TextCodec::kShiftJIS);
  ASSERT_EQ(before, QStringLiteral("歌詞"));
  const auto used = OwnFilesPages();
  ASSERT_TRUE(used.count("r-xp"));
  ASSERT_GT(used.at("r-xp").residentKb, 512);

  ResidentMemory::HandBackStartUpCode();
  const auto after = OwnFilesPages();
  // Reading the maps ran a little of the program's code again, a window of pages a fault.
  EXPECT_LT(after.at("r-xp").residentKb, used.at("r-xp").residentKb / 4);
  for (const auto& [perms, pages] : used)
    if (pages.anonymousKb > 0) EXPECT_GE(after.at(perms).anonymousKb, pages.anonymousKb) << perms.constData();

  EXPECT_EQ(TextCodec::Decode(QByteArray("\x89\xcc\x8e\x8c"), TextCodec::kShiftJIS), before);
  EXPECT_GT(OwnFilesPages().at("r-xp").residentKb, after.at("r-xp").residentKb);
}
