#include "net/ProxyFailureText.h"

namespace ProxyFailureText {

namespace {
const QString kCheckSettings = QStringLiteral("環境設定の「接続」でプロキシの設定をご確認ください。");
}

QString ProxyName(const QString& host, qint64 port) {
  return QStringLiteral("プロキシサーバ（") + host + u':' + QString::number(port) + u'）';
}

QString NotFound(const QString& proxy) {
  return proxy + QStringLiteral("が見つかりませんでした。") + kCheckSettings;
}

QString Unreachable(const QString& proxy) {
  return proxy +
         QStringLiteral(
             "に接続できませんでした。プロキシサーバが動いていないか、ホストかポートの設定が"
             "違っている可能性があります。") +
         kCheckSettings;
}

QString ProxyOrSiteUnreachable(const QString& proxy, const QString& site) {
  return proxy + QStringLiteral("または") + site + QStringLiteral("に接続できませんでした。") + kCheckSettings;
}

QString NoAnswer(const QString& proxy, const QString& site) {
  return site + QStringLiteral("への接続で、") + proxy +
         QStringLiteral("から制限時間内に応答がありませんでした。プロキシサーバが応答していない可能性があります。") +
         kCheckSettings;
}

QString Refused(const QString& proxy, const QString& site, const QString& answer) {
  return proxy + QStringLiteral("が") + site + QStringLiteral("への接続を断りました（プロキシの応答：") + answer +
         QStringLiteral("）。環境設定の「接続」でプロキシの設定を確認するか、プロキシの管理者にお問い合わせください。");
}

QString Failed(const QString& proxy) {
  return proxy + QStringLiteral("との通信でエラーが発生しました。") + kCheckSettings;
}

}  // namespace ProxyFailureText
