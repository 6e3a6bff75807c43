/*
 * Checks how texts are written to disk and how paths are resolved, with real files in a temporary
 * folder made anew for each test. Writing is judged by the raw bytes read back, so line ends and
 * encoding are both covered. Failures come in two kinds: a target that cannot be opened shows a
 * dialog and returns false, while a write that breaks off midway throws and must leave the earlier
 * file untouched.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/DialogScript.h"
#include "support/FileSizeLimit.h"
#include "support/QtGTest.h"
#include "util/IOException.h"
#include "util/TextCodec.h"
#include "util/modIO.h"

namespace {

// The marker text keeps a file that cannot be opened apart from an empty one, which is a valid
// result in the cases below.
QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace

TEST(WriteFile, WritesNormalisedLineEndsInTheChosenEncoding) {
  QTemporaryDir dir;
  struct Case {
    const char* encoding;
    QString text;
    QByteArray bytes;
  };
  // A lone CR and a CR LF pair each become one LF: "a\r\rb\r\n" has two lone CRs and one pair and
  // gives "a\n\nb\n". A null encoding is accepted too.
  const Case cases[] = {
      {TextCodec::kUTF8, U("歌詞\rline\r\nend\nlast"), QByteArray("\xe6\xad\x8c\xe8\xa9\x9e\nline\nend\nlast")},
      {nullptr, U("a\r\rb\r\n"), QByteArray("a\n\nb\n")},
      {TextCodec::kShiftJIS, U("①～\r\nあ\r"), QByteArray("\x87\x40\x81\x60\n\x82\xa0\n")},
      {TextCodec::kUTF8, QString(), QByteArray()},
  };
  // The cases share one file, so each must fully replace the bytes of the one before. The null
  // text at the end has to leave an empty file.
  const QString file = dir.filePath(QStringLiteral("lyrics.txt"));
  for (const Case& c : cases) {
    ASSERT_TRUE(modIO::WriteFile(c.text, file, c.encoding));
    EXPECT_EQ(Read(file), c.bytes) << (c.encoding ? c.encoding : "none");
  }
}

TEST(WriteFile, NoItemOrNoFileShowsTheErrorAndWritesNothing) {
  QTemporaryDir dir;
  testsupport::DialogScript dialogs;
  dialogs.Expect(U("保存先にアクセスできませんでした。"));
  EXPECT_FALSE(modIO::WriteFile(QStringLiteral("x"), QString(), TextCodec::kUTF8));
  EXPECT_EQ(dialogs.Shown().last().message, U("保存に失敗しました。\n\n保存先にアクセスできませんでした。"));

  // The parent folder does not exist, so opening fails, and the folder must not be created on the
  // way.
  const QString nowhere = dir.filePath(QStringLiteral("missing/lyrics.txt"));
  dialogs.Expect(U("ファイル ") + nowhere + U(" を開けませんでした。"));
  EXPECT_FALSE(modIO::WriteFile(QStringLiteral("x"), nowhere, TextCodec::kUTF8));
  EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(WriteFile, AWriteThatBreaksOffLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("lyrics.txt"));
  ASSERT_TRUE(modIO::WriteFile(QStringLiteral("old lyrics"), file, TextCodec::kUTF8));
  {
    // The text makes 8192 bytes in UTF-8, far above the limit of 1024, so the failure comes while
    // writing and not on opening.
    testsupport::FileSizeLimit limit(1024);
    EXPECT_THROW(modIO::WriteFile(QString(8192, QLatin1Char('x')), file, TextCodec::kUTF8), IOException);
  }
  EXPECT_EQ(Read(file), QByteArray("old lyrics"));
  // Hidden files are listed as well, so a leftover temporary file would show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("lyrics.txt")}));
}

TEST(FileItems, PathsAndChildren) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("a/b"));
  EXPECT_EQ(modIO::GetFolderItemByPath(dir.path() + QStringLiteral("/a/")), dir.filePath(QStringLiteral("a")));
  // The folder a/b exists below the temporary one, but a relative path still gives nothing.
  EXPECT_EQ(modIO::GetFolderItemByPath(QStringLiteral("a/b")), QString());
  EXPECT_EQ(modIO::GetFolderItemByPath(QString()), QString());

  const QString missing = dir.filePath(QStringLiteral("nothing"));
  // Without child names the path comes back as it is, even if nothing exists there. With names,
  // one missing step, first or last, gives an empty result.
  EXPECT_EQ(modIO::GetChildrenOrNone(missing), missing);
  EXPECT_EQ(modIO::GetChildrenOrNone(dir.path(), {QStringLiteral("a"), QStringLiteral("b")}),
            dir.filePath(QStringLiteral("a/b")));
  EXPECT_EQ(modIO::GetChildrenOrNone(dir.path(), {QStringLiteral("a"), QStringLiteral("c")}), QString());
  EXPECT_EQ(modIO::GetChildrenOrNone(dir.path(), {QStringLiteral("x"), QStringLiteral("b")}), QString());
}
