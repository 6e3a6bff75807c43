#include <gtest/gtest.h>

#include <map>

#include "app/App.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/ResidentMemory.h"
#include "support/MappedPages.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"

// A session bus without a Secret Service: the secret is kept for the run but reported as not stored (an
// older file's copy must stay), and the log says so without it.
TEST(KeychainCredentialStore, WithoutASecretServiceTheSecretStaysInMemory) {
  testsupport::PrivateBus bus;
  ASSERT_TRUE(bus.IsUp());
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
  App::DebugEventBuffer.clear();

  platform::KeychainCredentialStore store(QStringLiteral("QuaveroTest"));
  EXPECT_EQ(store.Read(QStringLiteral("proxy")), std::nullopt);
  EXPECT_FALSE(store.Write(QStringLiteral("proxy"), QStringLiteral("hunter2")));
  EXPECT_EQ(store.Read(QStringLiteral("proxy")), QStringLiteral("hunter2"));
  EXPECT_FALSE(store.Write(QStringLiteral("proxy"), QStringLiteral("hunter3")));
  EXPECT_EQ(store.Read(QStringLiteral("proxy")), QStringLiteral("hunter3"));
  EXPECT_TRUE(store.Write(QStringLiteral("proxy"), QString()));
  EXPECT_EQ(store.Read(QStringLiteral("proxy")), std::nullopt);

  ASSERT_FALSE(App::DebugEventBuffer.isEmpty());
  EXPECT_TRUE(App::DebugEventBuffer.first().contains(QStringLiteral("kept in memory for this run")));
  for (const QString& line : App::DebugEventBuffer) EXPECT_FALSE(line.contains(QStringLiteral("hunter2")));
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

namespace {
// The resident kB of the mappings of files whose names begin with `name`, by permissions ("r-xp").
std::map<QByteArray, qint64> ResidentOf(const QByteArray& name) {
  std::map<QByteArray, qint64> kb;
  for (const auto& [perms, pages] : testsupport::MappedPagesOf(
           [&name](const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1).startsWith(name); }))
    kb[perms] = pages.residentKb;
  return kb;
}
}  // namespace

// Once the keyring has been asked, its libraries' code goes back at the next trim, their relocated
// constants stay, and the code runs again when the keyring is next asked.
TEST(KeychainCredentialStore, TheKeyringsCodeGoesBackAfterUseAndRunsAgain) {
  testsupport::PrivateBus bus;
  ASSERT_TRUE(bus.IsUp());
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toUtf8());
  EXPECT_EQ(platform::KeychainCredentialStore(QStringLiteral("QuaveroTest")).Read(QStringLiteral("proxy")),
            std::nullopt);
  const std::map<QByteArray, qint64> used = ResidentOf("libsecret-1.so");
  if (used.empty()) GTEST_SKIP() << "the keyring backend here is not the Secret Service library";
  ASSERT_GT(used.at("r-xp"), 0);

  ResidentMemory::Trim();
  const std::map<QByteArray, qint64> trimmed = ResidentOf("libsecret-1.so");
  EXPECT_EQ(trimmed.at("r-xp"), 0);
  // The mapping made read-only after relocation holds the program's own pages: they are still there.
  EXPECT_GE(trimmed.at("r--p"), 4);

  platform::KeychainCredentialStore again(QStringLiteral("QuaveroTest"));
  EXPECT_EQ(again.Read(QStringLiteral("proxy")), std::nullopt);
  EXPECT_FALSE(again.Write(QStringLiteral("proxy"), QStringLiteral("hunter2")));
  EXPECT_GT(ResidentOf("libsecret-1.so").at("r-xp"), 0);
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}
