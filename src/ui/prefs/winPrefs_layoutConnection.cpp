// The Connection tab: the proxy switch and its host, port, user name and password, and the two
// notices. The fields follow the switch; the port field puts 80 back for input that is no port.

#include <QRegularExpression>

#include "prefs/modPrefs.h"
#include "ui/prefs/PrefsLayout.h"
#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"
#include "util/modMsg.h"
#include "util/modStr.h"

using namespace prefslayout;
using modPrefs::Key;

namespace {

constexpr qint64 kConnection = 6;

const ControlSpec kConnectionControls[] = {
    {Key::connection_proxyEnabled, Kind::Check, kConnection, 40, 65, 120, 20, 0, "プロキシを有効", 0},
    {Key::connection_proxyHost, Kind::Field, kConnection, 172, 97, 321, 22, 1, "", kDisabled},
    {Key::connection_proxyPort, Kind::Field, kConnection, 172, 131, 92, 22, 2, "80", kDisabled},
    {Key::connection_proxyUsername, Kind::Field, kConnection, 172, 165, 321, 22, 3, "", kDisabled},
    {Key::connection_proxyPassword, Kind::Field, kConnection, 172, 199, 321, 22, 4, "", kDisabled | kPassword},
    {"STProxyHost", Kind::Label, kConnection, 60, 96, 100, 20, 1, "ホスト：", kDisabled},
    {"STProxyPort", Kind::Label, kConnection, 60, 130, 100, 20, 2, "ポート：", kDisabled},
    {"STProxyUsername", Kind::Label, kConnection, 60, 164, 100, 20, 3, "ユーザ名：", kDisabled},
    {"STProxyPassword", Kind::Label, kConnection, 60, 198, 100, 20, 4, "パスワード：", kDisabled},
    {"STProxySecurityNotice", Kind::Notice, kConnection, 40, 393, 482, 20, 5,
     "プロキシの認証については、ヘルプを良くお読みの上でご利用ください。", kRed},
    {"STProxyNotice", Kind::Notice, kConnection, 40, 425, 520, 39, 6,
     "プロキシの設定変更は、OKをクリックした後の通信から有効になります。\n"
     "Shiftキーを押しながらQuaveroを起動すると、一時的にプロキシを無効化できます。",
     kMultiline},
};

// The port's mask: up to five digits. Typed input it refuses is reported as a validation error.
const char kPortMask[] = "9999#";

}  // namespace

void winPrefs::BuildConnectionTab() {
  BuildAll(this, kConnectionControls);
  QVTextField* port = connection_proxyPort();
  port->setProperty("ValidationMask", QString::fromLatin1(kPortMask));
  connect(connection_proxyEnabled(), &QCheckBox::toggled, this, &winPrefs::connection_proxyEnabled_Action);
  // Only what the user types is held to the mask; a loaded value shows as stored, so OK can refuse it.
  connect(port, &QLineEdit::textEdited, this, [this](const QString& text) {
    static const QRegularExpression mask(QStringLiteral("^\\d{0,5}$"));
    if (!mask.match(text).hasMatch()) connection_proxyPort_ValidationError();
  });
  OnLostFocus(port, [this] { connection_proxyPort_LostFocus(); });
}

void winPrefs::connection_proxyEnabled_Action() {
  const bool on = connection_proxyEnabled()->isChecked();
  const QList<QWidget*> group{connection_proxyHost(),     connection_proxyPort(), connection_proxyUsername(),
                              connection_proxyPassword(), STProxyHost(),          STProxyPort(),
                              STProxyUsername(),          STProxyPassword()};
  for (QWidget* control : group) control->setEnabled(on);
}

void winPrefs::connection_proxyPort_ValidationError() {
  connection_proxyPort()->setText(QStringLiteral("80"));
}

void winPrefs::connection_proxyPort_LostFocus() {
  const double port = prefsnumbers::Val(connection_proxyPort()->text());
  if (port < 0 || port > 65535) connection_proxyPort()->setText(QStringLiteral("80"));
}

void winPrefs::TellWhereThePasswordLives() {
  if (connection_proxyPassword()->text() == passwordAtOpen || !modPrefs::ProxyPasswordLastsForThisRunOnly()) return;
  const QString& nl = modStr::NL;
  modMsg::SimpleNotification(
      QStringLiteral("プロキシのパスワードは、Quaveroを終了するまでしか保持されません。"),
      QStringLiteral("このデスクトップには、パスワードを保管するキーリング（Secret Service）がありません。"
                     "パスワードは設定ファイルには保存しないため、次にQuaveroを起動したときには空になります。"
                     "プロキシがパスワードを求める場合は、起動するたびに環境設定の「接続」で入力してください。") +
          nl + nl +
          QStringLiteral(
              "パスワードを保持するには、Secret Serviceに対応したキーリング（GNOME Keyring、KWallet、"
              "KeePassXC など）を使えるようにしてから、Quaveroを起動し直してパスワードを入力してください。"));
}
