#include "net/QVLyricsSocket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include "net/ChildEnvironment.h"
#include "net/NetworkPolicy.h"
#include "net/ProxyFailureText.h"
#include "net/QVCurl.h"
#include "net/QVPython.h"
#include "net/SiteFailureText.h"
#include "prefs/modPrefs.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

constexpr qint64 kTimeout = NetworkPolicy::kTotalTimeLimit;
// The helper's exit code when the proxy asked for a user name and password.
constexpr qint64 kHelperProxyAuth = 3;
qint64 timeLimit = kTimeout;  // tests shorten it

QString CommandErrorHeadline(qint64 exitCode) {
  return QStringLiteral("歌詞のダウンロード中にコマンド実行エラー ") + QString::number(exitCode) +
         QStringLiteral(" が発生しました。");
}

QString HTTPErrorHeadline(qint64 status) {
  return QStringLiteral("歌詞のダウンロード中に HTTP ") + QString::number(status) +
         QStringLiteral(" エラーが発生しました。");
}

// What a child wrote, made fit for a dialog: text, and short. A dialog never shows a page.
QString DialogText(const QByteArray& output) {
  constexpr qsizetype kMost = 1000;
  QString text = QString::fromUtf8(output.left(kMost * 4)).trimmed();
  if (text.size() > kMost) text = text.left(kMost) + QStringLiteral("…");
  return text;
}

// What a failed curl run means for the user, in a sentence; curl's own report follows as the detail.
// With the proxy in use, a failure to connect, a cut or an answer that never came is the proxy's to
// explain: curl talks to nothing else.
QString CurlFailureSentence(qint64 exitCode, const QString& errorText, const QString& address) {
  const QString host = QUrl(address).host();
  const QString site = SiteFailureText::SiteName(host);
  const ProxySettings proxy = ProxySettings::FromPreferences();
  const QString proxyName = ProxyFailureText::ProxyName(proxy.host, proxy.port);
  const QString quoted = QStringLiteral("“") + host + QStringLiteral("”");
  static const QRegularExpression tunnel(QStringLiteral("CONNECT tunnel failed, response (\\d+)"));
  if (const QRegularExpressionMatch refused = tunnel.match(errorText); refused.hasMatch() && proxy.inUse) {
    if (refused.captured(1) == u"407")
      return ProxyFailureText::NeedsCredentials(proxyName, proxy.user, proxy.password,
                                                modPrefs::CredentialStoreMissing());
    return ProxyFailureText::Refused(proxyName, quoted, refused.captured(1));
  }
  switch (exitCode) {
    case 1:
      if (proxy.inUse && errorText.contains(QStringLiteral("HTTP/0.9"))) return ProxyFailureText::NotAProxy(proxyName);
      return QString();
    case 5: return ProxyFailureText::NotFound(proxyName);
    case 6: return SiteFailureText::NotFound(site);
    case 7:
      if (proxy.inUse) {
        // curl names the address it failed to reach; through a proxy that is the proxy's own.
        if (errorText.contains(proxy.host + QStringLiteral(" port ") + QString::number(proxy.port) + u' '))
          return ProxyFailureText::Unreachable(proxyName);
        return ProxyFailureText::ProxyOrSiteUnreachable(proxyName, site);
      }
      return SiteFailureText::Unreachable(site);
    case 28:
      // Nothing at all came back through the proxy: it is the proxy that did not answer.
      if (proxy.inUse && (errorText.contains(QStringLiteral(" 0 bytes received")) ||
                          errorText.contains(QStringLiteral("Connection timed out")) ||
                          errorText.contains(QStringLiteral("Connection timeout")) ||
                          errorText.contains(QStringLiteral("Proxy CONNECT aborted"))))
        return ProxyFailureText::NoAnswer(proxyName, site);
      return SiteFailureText::NoAnswer(site);
    case 47: return QStringLiteral("リダイレクトの数が多すぎます。Web サイトで問題が発生してる可能性があります。");
    case 52:
    case 55:
    case 56:
      if (proxy.inUse) return ProxyFailureText::Closed(proxyName, quoted);
      return site + QStringLiteral("との通信が途中で切れました。");
    case 35:
    case 51:
    case 53:
    case 54:
    case 58:
    case 59:
    case 60:
    case 64:
    case 66:
    case 77:
    case 80:
    case 82:
    case 83:
    case 90:
    case 91:
      if (proxy.inUse)
        return SiteFailureText::SecureChannel(site) + modStr::NL + modStr::NL + ProxyFailureText::MayRewrite(proxyName);
      return SiteFailureText::SecureChannel(site);
    case 63: return NetworkPolicy::TooLargeMessage();
    case 97: return ProxyFailureText::Failed(proxyName);
    default: return QString();
  }
}

// Only web addresses are fetched; quotes and backslashes were never valid in one.
bool Acceptable(const QString& address, bool refuseQuotes) {
  if (refuseQuotes && (address.contains(u'\\') || address.contains(u'"'))) return false;
  return WebAddress::IsWeb(address);
}

// The helper's answer: one JSON object whose members the site's reader needs are all strings.
bool ValidHelperAnswer(const QByteArray& output, const QString& siteId) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(output, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  QStringList required = {QStringLiteral("title"), QStringLiteral("artist"), QStringLiteral("lyrics")};
  if (siteId == u"joysound") required.append(QStringLiteral("credit"));
  const QJsonObject object = doc.object();
  for (const QString& key : required)
    if (!object.value(key).isString()) return false;
  return true;
}

}  // namespace

void QVLyricsSocket::OverrideTimeLimit(qint64 seconds) {
  timeLimit = seconds > 0 ? seconds : kTimeout;
}

QVLyricsSocket::~QVLyricsSocket() {
  AbandonCommand();
}

QStringList QVLyricsSocket::CurlArguments(const QString& address, const QString* body) {
  // "[1-3]" and "{a,b}" in an address are the site's own characters, never a list of addresses to fetch.
  QStringList args = {QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--globoff"),
                      QStringLiteral("--max-time"), QString::number(timeLimit)};
  args << NetworkPolicy::CurlArguments();
  // The final status and Content-Type go to the error output, so the page on the output stays untouched.
  args << QVCurl::ReportArguments();
  if (body) args << QStringLiteral("--data-raw") << *body;
  args << QStringLiteral("--") << address;
  return args;
}

void QVLyricsSocket::GetWithCurl(const QString& address) {
  StartCurl(address, nullptr);
}

void QVLyricsSocket::PostWithCurl(const QString& address, const QString& body) {
  StartCurl(address, &body);
}

void QVLyricsSocket::StartCurl(const QString& address, const QString* body) {
  if (!Acceptable(address, true)) {
    CommandCompletedCallback(nullptr, -1, QByteArray("URLが不正です。"));
    return;
  }
  BeforeRequest();
  auto* runner = new QVCurl(this);
  Adopt(runner, address);
  lastSiteId_.clear();
  runner->Execute(CurlArguments(address, body), timeLimit);
}

void QVLyricsSocket::GetWithPython(const QString& address, const QString& siteId) {
  if (!Acceptable(address, false)) {
    CommandCompletedCallback(nullptr, -1, QByteArray("URLが不正です。"));
    return;
  }
  BeforeRequest();
  auto* runner = new QVPython(this);
  Adopt(runner, address);
  lastSiteId_ = siteId;
  runner->Environment.insert(QStringLiteral("QV_URL"), address);
  NetworkPolicy::ToHelperEnvironment(runner->Environment, timeLimit);
  runner->Execute({QStringLiteral("-m"), QStringLiteral("qv_core.main"), QStringLiteral("download"), siteId},
                  timeLimit);
}

void QVLyricsSocket::Adopt(QVCommand* runner, const QString& address) {
  AbandonCommand();
  LastCommand = runner;
  LastCommandURL = address;
  connect(runner, &QVCommand::Completed, this, [this, runner](qint64 exitCode, const QByteArray& output) {
    CommandCompletedCallback(runner, exitCode, output);
  });
}

void QVLyricsSocket::AbandonCommand() {
  if (!LastCommand) return;
  QVCommand* old = LastCommand;
  LastCommand = nullptr;
  old->disconnect(this);
  old->Kill();
  old->deleteLater();
}

void QVLyricsSocket::Close() {
  AbandonCommand();
  Abort(false);
}

void QVLyricsSocket::CommandCompletedCallback(QVCommand* runner, qint64 exitCode, const QByteArray& output) {
  if (runner) {
    if (runner != LastCommand) return;  // abandoned meanwhile
    LastCommand = nullptr;
    runner->deleteLater();
  }
  auto* curl = qobject_cast<QVCurl*>(runner);
  if (exitCode == QVCommand::kOutputTooLarge) {
    Fail(QStringLiteral("歌詞のダウンロード中にエラーが発生しました。"), DialogText(output));
    return;
  }
  if (exitCode != 0) {
    // What curl wrote so far is part of a page; its own report says what went wrong.
    const bool curlFailed = curl && exitCode != 127;
    if (qobject_cast<QVPython*>(runner) && exitCode == kHelperProxyAuth && !HTTPProxyAddress.isEmpty()) {
      Fail(CommandErrorHeadline(exitCode), GetHTTPErrorMsgByCode(407));
      return;
    }
    if (!curlFailed) {
      Fail(CommandErrorHeadline(exitCode), DialogText(output));
      return;
    }
    const QString report = DialogText(curl->OwnWords());
    const QString sentence = CurlFailureSentence(exitCode, report, LastCommandURL);
    Fail(
        CommandErrorHeadline(exitCode),
        sentence.isEmpty() ? report : sentence + modStr::NL + modStr::NL + QStringLiteral("（詳細：") + report + u'）');
    return;
  }
  if (curl) {
    // An error page is a failed download, not a page to parse.
    const qint64 status = curl->ReportedHTTPStatus();
    if (status >= 400) {
      Fail(HTTPErrorHeadline(status), GetHTTPErrorMsgByCode(status));
      return;
    }
  }
  if (qobject_cast<QVPython*>(runner) && !ValidHelperAnswer(output, lastSiteId_)) {
    Fail(QStringLiteral("歌詞のダウンロード中にエラーが発生しました。"),
         QStringLiteral("歌詞取得ヘルパーの応答を読み取れませんでした。"));
    return;
  }
  InternetHeaders headers;
  if (const QString type = curl ? curl->ReportedContentType() : QString(); !type.isEmpty())
    headers.SetHeader(QStringLiteral("Content-Type"), type);
  Q_EMIT PageDataReceived(LastCommandURL, headers, output);
}

void QVLyricsSocket::Fail(const QString& headline, const QString& explanation) {
  modMsg::SimpleError(headline, explanation);
  Q_EMIT ErrorEnd();
}

void QVLyricsSocket::Event_Error(qint64 code) {
  Fail(QStringLiteral("ソケットエラー（") + QString::number(code) + QStringLiteral("）が発生しました。"),
       GetSocketErrorMsgByCode(code));
}

void QVLyricsSocket::Event_GotClientError(const QString&, qint64 status, const InternetHeaders&, const QByteArray&) {
  Fail(HTTPErrorHeadline(status), GetHTTPErrorMsgByCode(status));
}

void QVLyricsSocket::Event_GotServerError(const QString&, qint64 status, const InternetHeaders&, const QByteArray&) {
  Fail(HTTPErrorHeadline(status), GetHTTPErrorMsgByCode(status));
}

void QVLyricsSocket::Event_TooManyRedirects(const QString& url, qint64, const InternetHeaders&, const QByteArray&) {
  Fail(QStringLiteral("リダイレクトの数が多すぎます。"),
       QStringLiteral("Web サイトで問題が発生してる可能性があります。時間をおいて再度お試しください。（URL: ") + url +
           QStringLiteral("）"));
}

void QVLyricsSocket::Event_DownloadComplete(const QString&, qint64, const InternetHeaders&, const QString&) {}
