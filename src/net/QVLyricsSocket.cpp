#include "net/QVLyricsSocket.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

#include "net/CurlFailure.h"
#include "net/HTTPSecureSocket.h"
#include "net/NetworkPolicy.h"
#include "net/ProxyProbe.h"
#include "net/QVCurl.h"
#include "net/QVPython.h"
#include "net/SiteFailureText.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

constexpr qint64 kTimeout = NetworkPolicy::kTotalTimeLimit;
// The helper's exit codes for a failure it explains, and for a proxy that asked for a user name and
// password.
constexpr qint64 kHelperFailed = 1;
constexpr qint64 kHelperProxyAuth = 3;
qint64 timeLimit = kTimeout;  // tests shorten it

QString CommandErrorHeadline(qint64 exitCode) {
  return QStringLiteral("歌詞のダウンロード中にコマンド実行エラー ") + QString::number(exitCode) +
         QStringLiteral(" が発生しました。");
}

QString SocketErrorHeadline(qint64 code) {
  return QStringLiteral("ソケットエラー（") + QString::number(code) + QStringLiteral("）が発生しました。");
}

// A sentence with the words of the program that failed, when it had any, as a detail behind it.
QString WithDetail(const QString& sentence, const QString& detail) {
  if (detail.isEmpty()) return sentence;
  return sentence + modStr::NL + modStr::NL + QStringLiteral("（詳細：") + detail + u'）';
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
  // No curl configuration file of the user's (it may name another proxy) has a say: it must come first.
  // "[1-3]" and "{a,b}" in an address are the site's own characters, never a list of addresses to fetch.
  QStringList args = {QStringLiteral("--disable"), QStringLiteral("--silent"),   QStringLiteral("--show-error"),
                      QStringLiteral("--globoff"), QStringLiteral("--max-time"), QString::number(timeLimit)};
  args << NetworkPolicy::CurlArguments();
  // The final status and Content-Type go to the error output, so the page on the output stays untouched.
  args << QVCurl::ReportArguments();
  if (body) args << QStringLiteral("--data-raw") << *body;
  args << QStringLiteral("--") << address;
  return args;
}

bool QVLyricsSocket::CurlTakes(const QString& address) {
  return Acceptable(address, true);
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
  fetchProxy_ = ProxySettings::FromPreferences();  // as the child's environment has it
  connect(runner, &QVCommand::Completed, this, [this, runner](qint64 exitCode, const QByteArray& output) {
    CommandCompletedCallback(runner, exitCode, output);
  });
}

void QVLyricsSocket::AbandonCommand() {
  delete probe_;  // a proxy being asked about the last fetch ends without a word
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
    auto* helper = qobject_cast<QVPython*>(runner);
    const QString said =
        helper ? HelperFailure(exitCode, DialogText(output), helper->ErrorOutput()) : DialogText(output);
    if (helper && fetchProxy_.inUse) {
      if (exitCode == kHelperProxyAuth) {
        FailByProxy(407, QString(), exitCode, said);
        return;
      }
      // The helper words a failure on the way for a site it could not reach; whether the proxy stood
      // in the way, the proxy itself tells.
      if (exitCode == kHelperFailed || exitCode >= 128) {
        AskProxy(exitCode, said, false);
        return;
      }
    }
    if (!curlFailed) {
      Fail(CommandErrorHeadline(exitCode), said);
      return;
    }
    const QString report = DialogText(curl->OwnWords());
    if (fetchProxy_.inUse) {
      const CurlFailure::ProxyCause cause = CurlFailure::OfProxy(exitCode, report, fetchProxy_);
      if (cause.ask) {
        AskProxy(exitCode, report, true);
        return;
      }
      if (cause.code != 0) {
        FailByProxy(cause.code, cause.answer, exitCode, report);
        return;
      }
    }
    FailCommand(exitCode, report);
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

void QVLyricsSocket::FailCommand(qint64 exitCode, const QString& report) {
  // The user's sentence first; curl's own English words, where it had any, are the detail behind it.
  Fail(CommandErrorHeadline(exitCode),
       WithDetail(CurlFailure::Sentence(exitCode, report, LastCommandURL, fetchProxy_), report));
}

QString QVLyricsSocket::HelperFailure(qint64 exitCode, const QString& said, const QByteArray& errorOutput) const {
  if (!said.isEmpty()) return said;  // the helper's own sentence
  // It ended without a word: ended at the time limit, killed, or Python itself failed (whose last line of
  // error output names why).
  const QString site = SiteFailureText::SiteName(QUrl(LastCommandURL).host());
  const QString sentence = exitCode == 137 ? SiteFailureText::NoAnswer(site)
                                           : SiteFailureText::NotFetched(site) +
                                                 QStringLiteral("歌詞取得ヘルパーが理由を伝えずに終了しました。");
  const QStringList lines = DialogText(errorOutput).split(u'\n', Qt::SkipEmptyParts);
  return WithDetail(sentence, lines.isEmpty() ? QString() : lines.last().trimmed());
}

void QVLyricsSocket::AskProxy(qint64 exitCode, const QString& report, bool fromCurl) {
  const qint64 seconds = std::min(NetworkPolicy::kProbeTimeLimit, timeLimit);
  // The user's credentials go to the proxy that curl was given, and nowhere else.
  auto* probe = new ProxyProbe(fetchProxy_.host, static_cast<quint16>(fetchProxy_.port), QUrl(LastCommandURL),
                               ProxyProbe::BasicAuthorization(fetchProxy_.user, fetchProxy_.password),
                               static_cast<int>(seconds * 1000), 0, this);
  probe_ = probe;
  connect(probe, &ProxyProbe::Decided, this,
          [this, probe, exitCode, report, fromCurl](qint64 code, const QString& answer) {
            if (probe_ != probe) return;
            probe_ = nullptr;
            if (code == SocketError::kProxyRefused && answer == u"407") code = 407;
            if (code != 0)
              FailByProxy(code, answer, exitCode, report);
            else if (fromCurl)
              FailCommand(exitCode, report);
            else
              Fail(CommandErrorHeadline(exitCode), report);
          });
}

void QVLyricsSocket::FailByProxy(qint64 code, const QString& answer, qint64 exitCode, const QString& report) {
  // One cause of the proxy's reads alike whichever way the fetch failed at it; the fetcher's own words
  // go to the log.
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Page Downloader: the fetch ended with ") +
                                               QString::number(exitCode) + QStringLiteral(" through the proxy: ") +
                                               report);
  if (code == 407) {
    Fail(HTTPErrorHeadline(407), GetHTTPErrorMsgByCode(407));
    return;
  }
  Fail(SocketErrorHeadline(code), CurlFailure::ProxySentence(code, answer, LastCommandURL, fetchProxy_));
}

void QVLyricsSocket::Fail(const QString& headline, const QString& explanation) {
  LastFailure = explanation.isEmpty() ? headline : explanation;
  Q_EMIT Failing();
  // The box says which page failed: one the user did not hand in just now (an address left on the
  // clipboard, taken at start) is otherwise a mystery.
  QString told = explanation;
  if (!LastCommandURL.isEmpty() && !told.contains(LastCommandURL))
    told +=
        (told.isEmpty() ? QString() : modStr::NL + modStr::NL) + QStringLiteral("（ページ：") + LastCommandURL + u'）';
  if (Quiet)
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Page Downloader: ") + headline + u' ' + told);
  else
    modMsg::SimpleError(headline, told);
  Q_EMIT ErrorEnd();
}

void QVLyricsSocket::Event_Error(qint64 code) {
  Fail(SocketErrorHeadline(code), GetSocketErrorMsgByCode(code));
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
