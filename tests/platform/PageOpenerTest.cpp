// Pages handed to the desktop go to its opener as a child; the opener's exit status says whether the
// page opened, and nothing waits for an opener that runs on (a browser started in the foreground).

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/PageOpener.h"
#include "support/QtGTest.h"
#include "support/Wait.h"

namespace {

// An opener script that records the address it was given, then does what `body` says.
QString Opener(const QTemporaryDir& dir, const QString& name, const QByteArray& body) {
  const QString path = dir.filePath(name);
  QFile script(path);
  EXPECT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.address\"\n" + body + "\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

TEST(PageOpenerTest, TheOpenersExitStatusSaysWhetherThePageOpened) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList failed;
  platform::PageOpener::Install([&](const QString& address) { failed << address; });
  const QString page = QStringLiteral("https://www.uta-net.com/song/1/?a=b c");
  const QString sent = QUrl(page).toString(QUrl::FullyEncoded);

  // No browser: xdg-open says so on its output and ends with 3.
  const QString none = Opener(dir, QStringLiteral("none"), "echo \"xdg-open: no method available\" >&2; exit 3");
  platform::PageOpener::OverrideProgram(none);
  EXPECT_TRUE(QDesktopServices::openUrl(QUrl(page)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(failed, QStringList{sent});
  QFile given(none + QStringLiteral(".address"));
  ASSERT_TRUE(given.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(given.readAll()), sent);

  // A browser that stays open: the call returns at once, and nothing is reported while it runs nor
  // when it ends well.
  failed.clear();
  const QString release = dir.filePath(QStringLiteral("release"));
  const QString browser =
      Opener(dir, QStringLiteral("browser"),
             "while [ ! -e '" + release.toUtf8() + "' ]; do sleep 0.05; done; touch \"$0.done\"; exit 0");
  platform::PageOpener::OverrideProgram(browser);
  EXPECT_TRUE(QDesktopServices::openUrl(QUrl(page)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(browser + QStringLiteral(".address")); }));
  QFile(release).open(QIODevice::WriteOnly);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return QFile::exists(browser + QStringLiteral(".done")); }));
  testsupport::WaitUntil([] { return false; }, 300);
  EXPECT_TRUE(failed.isEmpty());

  // An opener that cannot be started at all.
  failed.clear();
  platform::PageOpener::OverrideProgram(dir.filePath(QStringLiteral("missing")));
  EXPECT_TRUE(QDesktopServices::openUrl(QUrl(page)));
  ASSERT_TRUE(testsupport::WaitUntil([&] { return !failed.isEmpty(); }));
  EXPECT_EQ(failed, QStringList{sent});

  platform::PageOpener::OverrideProgram(QString());
  for (const QString& scheme : {QStringLiteral("http"), QStringLiteral("https")})
    QDesktopServices::unsetUrlHandler(scheme);
}

}  // namespace
