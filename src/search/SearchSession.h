#pragma once

// The running keyword search: one socket per engine of SearchEngine::All(), the start of the engines
// whose rule holds, the paging of each engine up to its limit, the end of the search (every started
// engine done, or the search cancelled) and the choice of the hit that automatic detection takes.
// The search window owns one; it grades and lists what HitsFound hands it and shows the rest.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "net/QVSearchSocket.h"
#include "search/LyricsSearchResult.h"
#include "search/SearchQuery.h"

class QTimer;

class SearchEngine;

class SearchSession : public QObject {
  Q_OBJECT
 public:
  explicit SearchSession(QObject* parent = nullptr);
  ~SearchSession() override;

  // The engines' sockets, in the order of SearchEngine::All(); each is named as its engine says.
  const QList<QVSearchSocket*>& Sockets() const { return sockets_; }
  // The socket of the engine whose socket has this object name; none for an unknown name.
  QVSearchSocket* Socket(const QString& name) const;
  // Whether the user has chosen any engine at all.
  static bool AnyChosen();

  // Starts every engine whose start rule holds for the keywords; the number started. With none
  // started the search is over at once and nothing more is reported for it.
  qint64 Start(const SearchQuery& query);
  const SearchQuery& Query() const { return query_; }
  // Closes every socket: a request still waiting ends its engine without a dialog, and the search
  // reports no end.
  void Cancel();
  // The hits of the searches before are gone (the window emptied its list), held by `dropped` alone:
  // after a big result page, they are freed and the room they took goes back to the system now, before
  // the next page needs room of its own, which would not fit among the holes they leave. That is done
  // beside the main thread, which reads the next answer meanwhile.
  void ResultsDropped(std::shared_ptr<void> dropped);
  // Reports the engines still running; once none is, and not while engines are being started,
  // reports the end of the search, once.
  void SearchDone();
  // The engines of the last search whose site could not be searched: a request of theirs failed (an HTTP
  // error, no connection, too many redirects, a sign-in asked for). A site that answered with nothing is
  // not one, nor is an engine a cancel ended.
  qint64 FailedCount() const { return failed_; }
  // Of those, the engines that never reached their site in the search: no request of theirs got an
  // answer, and the one that failed made no connection (nothing listened, no such host, the proxy in
  // the way). One that answered an HTTP error, or failed on a later page, is not one.
  qint64 UnconnectedCount() const { return unconnected_; }
  // Every engine of the last search that asked its site failed, and none got an answer: the search
  // says nothing of whether the song is there.
  bool EverySiteFailed() const;
  // The failures of the last search to be told, in the order of the engine list: those of the failed
  // engines whose error rule did not deal with them.
  QList<QVSearchSocket::Failure> Failures() const;
  // The chosen engines of the last search that were not asked because their service has no address,
  // by display name.
  const QStringList& Unconfigured() const { return unconfigured_; }

  // Grades one page of hits against the keywords; hits that are no web page are dropped. With the
  // top-rank preference on, the page ends at its first hit of rank 5, which is returned as taken.
  QList<LyricsSearchResultRef> Grade(const QList<LyricsSearchResultRef>& hits, LyricsSearchResultRef* taken) const;
  // The hit automatic detection takes among those shown (by rank); none while it is switched off.
  static LyricsSearchResultRef Winner(const QList<LyricsSearchResultRef>& shown);

  // One engine's steps, for the engine whose socket has this object name (an unknown name does
  // nothing). Its socket calls them itself; the search window's engine handlers call them by name.
  // GoSearch: sends the request for the socket's next page.
  void GoSearch(const QString& socket);
  // A result page arrived: its hits are handed on and the engine pages on or ends.
  void ParseResult(const QString& socket, const QByteArray& content);
  // A request failed (code: its HTTP status, or 0 after a socket error): the engine ends; true when
  // its error rule dealt with it and no dialog is to be shown.
  bool ErrorEnd(const QString& socket, qint64 code);

 Q_SIGNALS:
  // One page's hits, in the order the engine read them. A handler that wants no further page of this
  // engine sets *more to false.
  void HitsFound(const QList<LyricsSearchResultRef>& hits, bool* more);
  // The display names of the started engines not yet done (empty once all are).
  void Running(const QStringList& names);
  // Every started engine is done; not raised for a cancelled search.
  void Finished();
  // The web-search service asks the user to sign in again.
  void ReauthenticationRequested();

 private:
  // The index of the socket with this object name; -1 for none.
  qsizetype IndexOf(const QString& socket) const;
  void GoSearch(qsizetype index);
  void ParseResult(qsizetype index, const QByteArray& content);
  void ErrorEnd(qsizetype index, qint64 code, bool* handled);
  void EngineFinished(qsizetype index);

  QList<QVSearchSocket*> sockets_;
  SearchQuery query_;
  // Engines are being started: an engine that ends meanwhile does not end the search.
  bool starting_ = false;
  // The search has not been completed or cancelled yet: it is completed once.
  bool pending_ = false;
  qint64 failed_ = 0;
  qint64 unconnected_ = 0;
  qint64 asked_ = 0;  // started engines that send requests
  // Per socket: its request failed in this search, and its failure is to be told.
  QList<bool> toTell_;
  QStringList unconfigured_;
  // Per socket: a request of the engine got an answer in this search.
  QList<bool> answered_;
  // A result page was big: what reading it left in the heap goes back to the system once the program
  // has gone some seconds without a search, so that searches made one after another reuse it, or once
  // its hits are dropped for the next search.
  bool bigPage_ = false;
  QTimer* idle_ = nullptr;
  void GiveBackMemory();
};
