#pragma once

// The socket of one search engine of the search session. It knows no engine: a search is a cycle of
// GoSearch (the owner builds and starts the request), ParseResult (a result page) and ErrorEnd (a
// failure), and four properties the owner keeps to drive the engine page by page. A failure is told by
// its owner, not here: the socket words it (Failure) and the owner tells the failures of a whole search
// together, one box for each cause.

#include "net/QVHTTPSocket.h"

class QVSearchSocket : public QVHTTPSocket {
  Q_OBJECT
 public:
  using QVHTTPSocket::QVHTTPSocket;

  // A failed request in the user's words.
  struct Failure {
    QString cause;        // the same for every site the same failure met ("HTTP 407", "socket 2003")
    QString site;         // the engine's display name; empty where the message names no site
    QString message;      // what follows the site's name: " の検索中に HTTP 407 エラーが発生しました。"
    QString explanation;  // why, and what the user can do
    bool Failed() const { return !cause.isEmpty(); }
  };

  bool Done = false;         // the engine has finished its part of the current search
  qint64 PageCount = 0;      // result page that the next request fetches
  qint64 SelfMaxPage = -1;   // result pages the engine may fetch; -1 while unset
  QString WebsiteName;       // the engine's display name, at the head of its error headlines
  bool Unreachable = false;  // the last request got no answer from the site (not found, refused, timed out)
  // How the last request failed, set before ErrorEnd is raised; none for a request closed by its owner.
  Failure LastFailure;

  // Raises GoSearch.
  void Search();

 Q_SIGNALS:
  // code: the HTTP status of a failed request, or 0 after a socket error. For an HTTP failure a
  // handler that dealt with it itself sets *handled to true: it is no failure to tell.
  void ErrorEnd(qint64 code, bool* handled);
  void GoSearch();
  void ParseResult(const QByteArray& content);
  // A successful reply whose body is empty (no ParseResult is raised for it).
  void EmptyResult();

 protected:
  void Event_DownloadComplete(const QString& url, qint64 status, const InternetHeaders& headers,
                              const QString& file) override;
  void Event_Error(qint64 code) override;
  void Event_GotClientError(const QString& url, qint64 status, const InternetHeaders& headers,
                            const QByteArray& content) override;
  void Event_GotServerError(const QString& url, qint64 status, const InternetHeaders& headers,
                            const QByteArray& content) override;
  void Event_PageDataReceived(const QString& url, const InternetHeaders& headers, const QByteArray& content) override;
  void Event_TooManyRedirects(const QString& url, qint64 status, const InternetHeaders& headers,
                              const QByteArray& content) override;

 private:
  void RaiseErrorEnd(qint64 code, Failure failure);
};
