/*
 * Turns the outcome of a search request into ParseResult, EmptyResult or ErrorEnd. Failures are
 * worded here and pass through RaiseErrorEnd, which stores LastFailure before it signals, so that
 * a handler can already read it. Search clears the previous outcome before GoSearch, since that
 * handler may start the request at once.
 */
#include "net/QVSearchSocket.h"

void QVSearchSocket::Search() {
  Unreachable = false;
  LastFailure = Failure();
  Q_EMIT GoSearch();
}

void QVSearchSocket::RaiseErrorEnd(qint64 code, Failure failure) {
  LastFailure = std::move(failure);
  bool handled = false;
  Q_EMIT ErrorEnd(code, &handled);
}

void QVSearchSocket::Event_PageDataReceived(const QString&, const InternetHeaders&, const QByteArray& content) {
  if (content.isEmpty())
    Q_EMIT EmptyResult();
  else
    Q_EMIT ParseResult(content);
}

void QVSearchSocket::Event_GotClientError(const QString&, qint64 status, const InternetHeaders&, const QByteArray&) {
  // The cause leaves out the site, so a 503 from two engines gives "HTTP 503" twice and the owner
  // can group them.
  RaiseErrorEnd(status, {QStringLiteral("HTTP ") + QString::number(status), WebsiteName,
                         QStringLiteral(" の検索中に HTTP ") + QString::number(status) +
                             QStringLiteral(" エラーが発生しました。"),
                         GetHTTPErrorMsgByCode(status)});
}

void QVSearchSocket::Event_GotServerError(const QString& url, qint64 status, const InternetHeaders& headers,
                                          const QByteArray& content) {
  Event_GotClientError(url, status, headers, content);
}

void QVSearchSocket::Event_TooManyRedirects(const QString& url, qint64 status, const InternetHeaders&,
                                            const QByteArray&) {
  // The site stays empty because the explanation names the URL instead.
  RaiseErrorEnd(
      status, {QStringLiteral("redirects"), QString(), QStringLiteral("リダイレクトの数が多すぎます。"),
               QStringLiteral("Web サイトで問題が発生してる可能性があります。時間をおいて再度お試しください。（URL: ") +
                   url + QStringLiteral("）")});
}

void QVSearchSocket::Event_Error(qint64 code) {
  // A closed connection (102) is how a cancelled search ends: nothing to tell.
  Failure failure;
  if (code != SocketError::kLostConnection) {
    // Codes 22, 103 and 2003 to 2009 set this; 2002 does not, as the site had begun to answer.
    Unreachable = code == SocketError::kCouldNotConnect || code == SocketError::kNameResolution ||
                  SocketError::IsProxyFailure(code);
    failure = {
        QStringLiteral("socket ") + QString::number(code), WebsiteName,
        QStringLiteral(" の接続中にソケットエラー（") + QString::number(code) + QStringLiteral("）が発生しました。"),
        GetSocketErrorMsgByCode(code)};
  }
  // Raised for 102 too, with an empty Failure, so the owner still learns that the request ended.
  // The socket code travels only in the cause, as 0 stands where an HTTP status would.
  RaiseErrorEnd(0, std::move(failure));
}

void QVSearchSocket::Event_DownloadComplete(const QString&, qint64, const InternetHeaders&, const QString&) {}
