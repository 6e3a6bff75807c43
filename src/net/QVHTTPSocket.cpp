/*
 * Copies the proxy preferences into the socket's own fields and turns failure codes into sentences
 * for the user. The fields are filled on construction and refreshed through BeforeRequest, and the
 * message methods read them later, so a text names the proxy as last taken, even if the
 * preferences have changed since. An empty HTTPProxyAddress stands for "no proxy" throughout.
 * Failures pass through HandleError to Event_Error, which a subclass may override; the two message
 * methods only build text and change nothing.
 */
#include "net/QVHTTPSocket.h"

#include "net/NetworkPolicy.h"
#include "net/ProxyFailureText.h"
#include "net/SiteFailureText.h"
#include "prefs/modPrefs.h"
#include "util/modIO.h"
#include "util/modStr.h"

const QString QVHTTPSocket::kUserAgent = NetworkPolicy::kUserAgent;

QVHTTPSocket::QVHTTPSocket(QObject* parent) : TrueHTTPSocket(parent) {
  TakeProxyFromPreferences();
  SetRequestHeader(QStringLiteral("User-Agent"), kUserAgent);
  SetRequestHeader(QStringLiteral("Connection"), QStringLiteral("close"));
}

// The fields are cleared first so that a proxy switched off since the last request leaves no
// address or credentials behind.
void QVHTTPSocket::TakeProxyFromPreferences() {
  HTTPProxyAddress.clear();
  HTTPProxyPort = 0;
  HTTPProxyUser.clear();
  HTTPProxyPassword.clear();
  if (modPrefs::connection_proxyEnabled && modPrefs::x_runtimeProxyEnabled) {
    HTTPProxyAddress = modPrefs::connection_proxyHost;
    // Unlike ProxySettings::FromPreferences, this corrects the preference itself: -1 or 70000 is
    // stored as 80, and later readers see 80.
    if (modPrefs::connection_proxyPort < 0 || modPrefs::connection_proxyPort > 65535)
      modPrefs::connection_proxyPort = 80;
    HTTPProxyPort = modPrefs::connection_proxyPort;
    HTTPProxyUser = modPrefs::connection_proxyUsername;
    modPrefs::LoadStoredPassword();
    HTTPProxyPassword = modPrefs::connection_proxyPassword;
  }
}

// QVLyricsSocket also calls this before it starts a curl or Python child, so that a later 407 text
// describes the proxy settings of that fetch.
void QVHTTPSocket::BeforeRequest() {
  // The proxy the preferences hold now, as the page fetchers' children take it: a change made with
  // the preferences' OK reaches the next request of every socket, however long the socket lives.
  TakeProxyFromPreferences();
}

// The flush is done here and not in Event_Error, so a subclass that overrides Event_Error still
// gets it, and gets it before any report.
void QVHTTPSocket::HandleError(qint64 code) {
  // Only a host that could not be found or reached may be the resolver's fault (a stale address).
  if (code == SocketError::kNameResolution || code == SocketError::kCouldNotConnect ||
      code == SocketError::kProxyNotFound)
    modIO::FlushDNSCache();
  Event_Error(code);
}

// An override replaces the signal: QVLyricsSocket shows or logs the failure instead, and Error is
// not emitted unless the override does so.
void QVHTTPSocket::Event_Error(qint64 code) {
  Q_EMIT Error(code);
}

QString QVHTTPSocket::Proxy() const {
  return ProxyFailureText::ProxyName(HTTPProxyAddress, HTTPProxyPort);
}

// The first match wins, so the proxy cases and the single codes must stay above the ranges that
// contain them. For example, 407 through a proxy asks for credentials, but without one it falls to
// the 405 to 499 text.
QString QVHTTPSocket::GetHTTPErrorMsgByCode(qint64 code) const {
  const QString n = QString::number(code);
  // Through a proxy, 407 is the proxy's own answer, and a gateway failure most likely is too.
  if (!HTTPProxyAddress.isEmpty() && code == 407)
    return ProxyFailureText::NeedsCredentials(Proxy(), HTTPProxyUser, HTTPProxyPassword,
                                              modPrefs::CredentialStoreMissing());
  // 504 through a proxy gives the gateway text; without one it reaches the 501 to 599 text below.
  // 503 is not taken here, so it reads the same with or without a proxy.
  if (!HTTPProxyAddress.isEmpty() && (code == 502 || code == 504))
    return ProxyFailureText::Gateway(Proxy(), QStringLiteral("“") + Address() + QStringLiteral("”"), code);
  // These are not failures, so the text tells the user to report having seen it. 0 counts among
  // them.
  if (code >= 0 && code <= 399)
    return QStringLiteral(
        "操作は問題なく完了したか、継続中です。このエラーが表示された場合は、開発者までご連絡ください。");
  if (code == 400)
    return QStringLiteral(
        "サーバはQuaveroの送信したデータを拒否しました。検索に使用したキーワードが長すぎるか、ダウンロードや検索回数の"
        "上限を"
        "超過した可能性があります。問題が解決しない場合は、開発者までご連絡ください。");
  if (code == 401)
    return QStringLiteral(
        "HTTP 認証はサポートされていないため、アクセスできません。問題が解決しない場合は、開発者までご連絡ください。");
  if (code == 403)
    return QStringLiteral(
        "サーバがアクセスを禁止しています。一時的な問題である可能性が高いので、後でもう一度お試しください。問題が解決し"
        "ない"
        "場合は、開発者までご連絡ください。");
  if (code == 404)
    return QStringLiteral(
        "データが見つかりませんでした。一時的な問題である可能性が高いので、後でもう一度お試しください。問題が解決しない"
        "場合"
        "は、開発者までご連絡ください。");
  if (code == 414)
    return QStringLiteral(
        "URL "
        "の長さの上限を超えたため、サーバに拒否されました。検索中にこのエラーが発生した場合は、キーワードを短くしてみて"
        "ください。問題が解決しない場合は、開発者までご連絡ください。");
  // 414 has been answered above; placed after this range, its own text would never be reached.
  if (code >= 405 && code <= 499)
    return QStringLiteral(
        "何らかの理由で、サーバに拒否されました。一時的な問題である可能性が高いので、後でもう一度お試しください。問題が"
        "解決"
        "しない場合は、開発者までご連絡ください。");
  if (code == 505)
    return QStringLiteral(
        "サーバはこのバージョンのHTTPをサポートしていません。このエラーが表示された場合は、開発者までご連絡ください。");
  if (code == 503)
    return QStringLiteral(
        "サーバが混雑しているため、データを受信できませんでした。一時的な問題である可能性が高いので、後でもう一度お試し"
        "くだ"
        "さい。問題が解決しない場合は、開発者までご連絡ください。");
  if (code == 500)
    return QStringLiteral(
        "サーバに問題が発生しています。一時的な問題である可能性が高いので、後でもう一度お試しください。問題が解決しない"
        "場合"
        "は、開発者までご連絡ください。");
  // What is left here is 501, 502 and 504 without a proxy, and 506 to 599. They share one
  // sentence, so the number is put into it to tell them apart.
  if (code >= 501 && code <= 599)
    return QStringLiteral("サーバに問題が発生しているため、データを受信できませんでした（") + n +
           QStringLiteral(
               "）。一時的な問題である可能性が高いので、後でもう一度お試しください。問題が解決しない場合は、"
               "開発者までご連絡ください。");
  // Negative codes and those from 600 up end here, so the method has a text for any number.
  return QStringLiteral("不明なエラーが発生しました。エラー番号（") + n +
         QStringLiteral("）と行った操作について、開発者までご連絡ください。");
}

// The proxy cases do not check that a proxy is set, unlike the HTTP texts: their codes themselves
// say that the proxy was at fault. A new code needs its own case here, or the user gets the
// default text with the bare number.
QString QVHTTPSocket::GetSocketErrorMsgByCode(qint64 code) const {
  const QString& nl = modStr::NL;
  switch (code) {
    case 22: return SiteFailureText::Unreachable(SiteFailureText::SiteName(Address()));
    case 100:
      return QStringLiteral(
          "TCP/"
          "IP通信用のドライバを開くことができませんでした。コンピュータを再起動することで、この問題を解決できる場合があ"
          "り"
          "ます。");
    case 102:
      return QStringLiteral(
          "通信が予期せず中断しました。コンピュータを再起動することで、この問題を解決できる場合があります。");
    case 103: return SiteFailureText::NotFound(SiteFailureText::SiteName(Address()));
    case 107: return QStringLiteral("ポート番号が不正です。");
    case SocketError::kTooLarge: return NetworkPolicy::TooLargeMessage();
    case SocketError::kTransferTimedOut:
      return QStringLiteral("“") + Address() +
             QStringLiteral("”からのデータの受信が制限時間内に終わらなかったため、中止しました。") + nl + nl +
             QStringLiteral("サーバが混雑している可能性があります。時間をおいて再度お試しください。");
    // With a proxy in use, a second paragraph names it as a possible cause; without one, the
    // site's text stands alone.
    case SocketError::kSecureChannel: {
      const QString text = SiteFailureText::SecureChannel(SiteFailureText::SiteName(Address()));
      if (HTTPProxyAddress.isEmpty()) return text;
      return text + nl + nl + ProxyFailureText::MayRewrite(Proxy());
    }
    // Only this case also passes on what the proxy answered, since the other proxy causes have no
    // refusal to quote.
    case SocketError::kProxyRefused:
      return ProxyFailureText::Refused(Proxy(), QStringLiteral("“") + Address() + QStringLiteral("”"), ProxyAnswer());
    case SocketError::kProxyUnreachable: return ProxyFailureText::Unreachable(Proxy());
    case SocketError::kProxyNotFound: return ProxyFailureText::NotFound(Proxy());
    case SocketError::kProxyNoAnswer:
      return ProxyFailureText::NoAnswer(Proxy(), QStringLiteral("“") + Address() + QStringLiteral("”"));
    case SocketError::kProxyClosed:
      return ProxyFailureText::Closed(Proxy(), QStringLiteral("“") + Address() + QStringLiteral("”"));
    case SocketError::kProxyNotHTTP: return ProxyFailureText::NotAProxy(Proxy());
    case SocketError::kProxyFailed: return ProxyFailureText::Failed(Proxy());
    case 108: return QStringLiteral("メモリが不足しているため、操作を続行できません。");
    default:
      return QStringLiteral("不明なエラー（") + QString::number(code) +
             QStringLiteral("）が発生しました。コンピュータを再起動することで、この問題を解決できる場合があります。");
  }
}
