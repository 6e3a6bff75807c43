// Startup notification on an X11 desktop: a player whose desktop entry asks for it is announced on the
// root window as it is started, and is handed the launch's id to end the notice with. Runs only under an
// X11 display (QT_QPA_PLATFORM=xcb, as under Xvfb); elsewhere nothing is announced.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstring>
#include <optional>

#include "platform/DesktopPlayers.h"
#include "support/ApplicationsFolder.h"
#include "support/Wait.h"

namespace {

// The request's 0 asks the server to create the name when nothing has interned it yet, so the test
// can know the atoms before the launch that uses them. The call waits for the server's answer;
// without a reply it gives XCB_ATOM_NONE. The reply belongs to the caller, hence the free.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  free(reply);
  return atom;
}

TEST(StartupNoticeTest, APlayerWhoseEntryAsksForItIsAnnouncedAndHandedItsId) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X11 display";
  // A desktop's listener: the messages come to the root window.
  xcb_connection_t* desktop = xcb_connect(nullptr, nullptr);
  ASSERT_FALSE(xcb_connection_has_error(desktop));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(desktop)).data->root;
  // A client message has no event mask of its own: the server delivers a sent one to the clients
  // that selected the mask its sender named. Startup messages are sent to the root window with the
  // property-change mask.
  const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(desktop, root, XCB_CW_EVENT_MASK, &mask);
  const xcb_atom_t begin = Atom(desktop, "_NET_STARTUP_INFO_BEGIN");
  const xcb_atom_t more = Atom(desktop, "_NET_STARTUP_INFO");
  // The listening is set up before the launch, since the server keeps no past events for a client
  // that selects them later.
  xcb_flush(desktop);

  testsupport::ApplicationsFolder apps;
  QTemporaryDir out;
  const QString program = out.filePath(QStringLiteral("player"));
  {
    // The inner scope closes the script before it is started: its text is then on disk, and Linux
    // refuses to execute a file still open for writing.
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // $0 is the script's own path, so the id it was handed lands beside it in player.id, where the
    // test looks.
    script.write("#!/bin/sh\necho \"$DESKTOP_STARTUP_ID\" > \"$0.id\"\n");
  }
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  apps.Write(QStringLiteral("noticed"), QStringLiteral("Exec=%1\nStartupNotify=true\nIcon=noticed-icon\n"
                                                       "Categories=AudioVideo;Audio;Player;\n")
                                            .arg(program));
  std::optional<platform::DesktopPlayers::Launch> launch;
  platform::DesktopPlayers::Start(QStringLiteral("noticed"), QCoreApplication::instance(),
                                  [&](const platform::DesktopPlayers::Launch& done) { launch = done; });

  QByteArray message;
  bool whole = false;
  // The text comes in pieces of 20 bytes, ended by a zero byte. A text of 45 bytes takes three
  // pieces, 20, 20 and 5 with the zero after them; one of 40 bytes also takes three, the last
  // starting with the zero.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(desktop)) {
          // The top bit marks an event sent by a client, not made by the server. A client message
          // is type 33 and arrives here as 161, so the bit is masked off first.
          if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto* piece = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (piece->type == begin) message.clear();
            if ((piece->type == begin || piece->type == more) && !whole) {
              // The piece need not end in a zero byte, so its length is given. The bytes are
              // copied, as the event they lie in is freed below.
              const QByteArray bytes(reinterpret_cast<const char*>(piece->data.data8), 20);
              const qsizetype end = bytes.indexOf('\0');
              message += end < 0 ? bytes : bytes.left(end);
              whole = end >= 0;
            }
          }
          free(event);
        }
        return whole;
      },
      10000));
  xcb_disconnect(desktop);
  // The launch's report and the script's file come independently of each other, so both are waited
  // for.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return launch.has_value() && QFile::exists(program + ".id"); }, 10000));
  EXPECT_EQ(launch->outcome, platform::DesktopPlayers::Launch::Outcome::Launched);

  const QString text = QString::fromUtf8(message);
  // The text must open with the new: message and its ID; the group takes what stands between the
  // quotes, to be compared with what the player got.
  const QRegularExpressionMatch id = QRegularExpression(QStringLiteral("^new: ID=\"([^\"]+)\"")).match(text);
  ASSERT_TRUE(id.hasMatch()) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("NAME=\"noticed\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("ICON=\"noticed-icon\""))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("APPLICATION_ID=\"noticed.desktop\""))) << text.toStdString();
  QFile handed(program + ".id");
  // The shell creates the file before echo writes to it, so its existence is not enough. A new
  // QFileInfo each round keeps an earlier size from being reused.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return QFileInfo(handed).size() > 0; }, 10000));
  ASSERT_TRUE(handed.open(QIODevice::ReadOnly));
  // trimmed() drops the line break that echo adds.
  EXPECT_EQ(QString::fromUtf8(handed.readAll()).trimmed(), id.captured(1));
}

}  // namespace
