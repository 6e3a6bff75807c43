// The check before OK stores anything: a missing HTML template, and while the proxy is on a missing
// host and a port outside 0 to 65535. The first fault is told, its tab shown and its field focused.

#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"
#include "util/modMsg.h"

namespace {

constexpr qint64 kSaveTab = 1;
constexpr qint64 kConnectionTab = 6;

}  // namespace

bool winPrefs::CheckValues() {
  const auto refuse = [this](const QString& message, qint64 tab, QWidget* field) {
    modMsg::SimpleError(message);
    PrefsTab()->SetValue(tab);
    field->setFocus();
    return false;
  };
  if (save_asHtml()->isChecked() && save_htmlTemplate()->text().isEmpty())
    return refuse(QStringLiteral("HTMLテンプレートが選択されていません。"), kSaveTab, save_htmlTemplate());
  if (!connection_proxyEnabled()->isChecked()) return true;
  if (connection_proxyHost()->text().isEmpty())
    return refuse(QStringLiteral("プロキシのホストが入力されていません。"), kConnectionTab, connection_proxyHost());
  // The number as typed, before it is cut to a whole one: 65535.5 is too large.
  const double port = prefsnumbers::Val(connection_proxyPort()->text());
  if (port < 0)
    return refuse(QStringLiteral("プロキシのポート番号を0未満に設定することはできません。"), kConnectionTab,
                  connection_proxyPort());
  if (port > 65535)
    return refuse(QStringLiteral("プロキシのポート番号を65535より大きい値に設定することはできません。"), kConnectionTab,
                  connection_proxyPort());
  return true;
}
