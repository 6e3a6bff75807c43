#include "player/modiTunes.h"

#include <QCoreApplication>

#include "util/modIO.h"
#include "util/modMsg.h"

namespace modiTunes {

QString PlayerIdentity;
QString PlayerBusName;

QString ProductName() {
  if (!PlayerIdentity.isEmpty()) return PlayerIdentity;
  return QCoreApplication::translate("modiTunes", "Music");
}

QString ScriptsProductName() {
  return QStringLiteral("Music Scripts");
}

void Execute() {
  if (PlayerBusName.isEmpty()) {
    modMsg::SimpleError(ProductName() + QStringLiteral(" を起動できませんでした。"),
                        QStringLiteral("アプリケーションが取得できません。"));
    return;
  }
  if (!modIO::ProcessExists(PlayerBusName, true)) modMsg::iTunesNotInstalled(false);
}

}  // namespace modiTunes
