/*
 * Builds the Japanese sentences for a failed page fetch by adding a fixed ending to the site text
 * passed in.
 */
#include "net/SiteFailureText.h"

namespace SiteFailureText {

QString SiteName(const QString& host) {
  return QStringLiteral("歌詞サイト“") + host + QStringLiteral("”");
}

QString NotFound(const QString& site) {
  // The ending opens with a particle, so site must be a noun phrase, such as SiteName returns, and
  // not a sentence or an empty string.
  return site + QStringLiteral("が見つかりませんでした。インターネットへの接続をご確認ください。");
}

QString Unreachable(const QString& site) {
  return site +
         QStringLiteral(
             "に接続できませんでした。サイトが停止しているか、インターネットに接続できない状態の可能性があります。");
}

QString NoAnswer(const QString& site) {
  return site + QStringLiteral("が制限時間内に応答しませんでした。時間をおいて再度お試しください。");
}

QString SecureChannel(const QString& site) {
  return site + QStringLiteral(
                    "との安全な接続（TLS）を確立できませんでした。サイトの証明書に問題があるか、"
                    "通信が途中で書き換えられている可能性があります。");
}

QString CutOff(const QString& site) {
  return site + QStringLiteral("との通信が途中で切れました。");
}

QString NotFetched(const QString& site) {
  return site + QStringLiteral("からページを取得できませんでした。");
}

}  // namespace SiteFailureText
