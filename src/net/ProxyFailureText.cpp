/*
 * Builds the Japanese sentences that explain a failure at or beyond the proxy. The functions keep
 * no state and only join fragments, so the proxy argument has to be the finished phrase from
 * ProxyName; a bare host would read without its label. Most texts close with the shared hint about
 * the connection settings, while the refusal and credential texts word their own advice.
 */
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

// The proxy's answer is quoted unchanged inside the brackets, so an empty one leaves them with
// only their label.
QString Refused(const QString& proxy, const QString& site, const QString& answer) {
  return proxy + QStringLiteral("が") + site + QStringLiteral("への接続を断りました（プロキシの応答：") + answer +
         QStringLiteral("）。環境設定の「接続」でプロキシの設定を確認するか、プロキシの管理者にお問い合わせください。");
}

QString Failed(const QString& proxy) {
  return proxy + QStringLiteral("との通信でエラーが発生しました。") + kCheckSettings;
}

QString Closed(const QString& proxy, const QString& site) {
  return proxy + QStringLiteral("が、") + site +
         QStringLiteral(
             "からの応答を返す前に接続を切りました。プロキシサーバかその先で問題が発生している可能性があります。") +
         kCheckSettings;
}

QString NotAProxy(const QString& proxy) {
  return proxy +
         QStringLiteral(
             "からプロキシとしての応答がありませんでした。ホストかポートがプロキシサーバ以外のものを指している可能性が"
             "あります。") +
         kCheckSettings;
}

// Carries no settings hint because it is a supplement to another message, not a message by itself.
QString MayRewrite(const QString& proxy) {
  return proxy + QStringLiteral("を経由しているため、プロキシサーバが通信を書き換えている可能性もあります。");
}

QString Gateway(const QString& proxy, const QString& site, qint64 status) {
  // Only 504 selects the time-out wording; any other status gets the could-not-connect wording.
  // Both fragments leave a bracket open, which the text after the number closes, so 502 reads as
  // （502）.
  return proxy + QStringLiteral("が、") + site +
         (status == 504 ? QStringLiteral("から制限時間内に応答がなかったと答えました（")
                        : QStringLiteral("に接続できなかったと答えました（")) +
         QString::number(status) +
         QStringLiteral("）。サイトが停止しているか、プロキシサーバからサイトに接続できない可能性があります。") +
         kCheckSettings;
}

// Picks the advice from what was sent, and the order of the tests matters. The lost-password case
// needs a user name, so with both fields empty the request to enter both is given even when
// passwordLost is true. The third test can then assume a user name is present. Whatever remains
// has a password, with or without a user name, and is reported as not accepted.
QString NeedsCredentials(const QString& proxy, const QString& user, const QString& password, bool passwordLost) {
  const QString head = proxy + QStringLiteral("がユーザ名とパスワードを求めています（407）。");
  if (!user.isEmpty() && password.isEmpty() && passwordLost)
    return head +
           QStringLiteral(
               "パスワードが空です。このデスクトップにはパスワードを保管するキーリング（Secret Service）がないため、"
               "プロキシのパスワードはQuaveroを終了すると消えます。環境設定の「接続」でパスワードを入力し直してください"
               "。");
  if (user.isEmpty() && password.isEmpty())
    return head + QStringLiteral("環境設定の「接続」でプロキシのユーザ名とパスワードを入力してください。");
  if (password.isEmpty())
    return head + QStringLiteral("パスワードが空です。環境設定の「接続」でプロキシのパスワードを入力してください。");
  return head + QStringLiteral(
                    "プロキシサーバは、環境設定の「接続」のユーザ名とパスワードを受け付けませんでした。"
                    "ユーザ名とパスワードをご確認ください。");
}

}  // namespace ProxyFailureText
