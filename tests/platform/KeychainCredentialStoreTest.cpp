#include <gtest/gtest.h>

#include "app/App.h"
#include "platform/KeychainCredentialStore.h"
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
