/*
 * Runs one search across the engines, each paired with the socket and flags at its index in
 * SearchEngine::All(). Start resets the state and starts the engines; socket signals then lead to
 * GoSearch, which sends a request, and to ParseResult or ErrorEnd, which handle the outcome.
 * ParseResult asks for a further page or, like ErrorEnd, goes through EngineFinished to
 * SearchDone, which ends the search once no socket is running. A large page sets bigPage_, which
 * decides whether memory is trimmed afterwards.
 */
#include "search/SearchSession.h"

#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "net/QVSearchSocket.h"
#include "platform/ResidentMemory.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "search/SearchRank.h"
#include "search/SearchWinner.h"
#include "util/DebugLog.h"
#include "util/WebAddress.h"

namespace {
const SearchEngine& EngineAt(qsizetype index) {
  return *SearchEngine::All()[index];
}
}  // namespace

SearchSession::SearchSession(QObject* parent) : QObject(parent), idle_(new QTimer(this)) {
  constexpr int kIdleMs = 5000;
  idle_->setSingleShot(true);
  idle_->setInterval(kIdleMs);
  // Fires five seconds after a search that read a page of 1 MiB or more has ended or been
  // cancelled, unless Start or ResultsDropped stops the timer first.
  connect(idle_, &QTimer::timeout, this, [this] {
    bigPage_ = false;
    ResidentMemory::TrimHeap();
  });
  for (qsizetype i = 0; i < SearchEngine::All().size(); ++i) {
    auto* socket = new QVSearchSocket(this);
    socket->setObjectName(EngineAt(i).SocketName());
    socket->Done = true;
    sockets_.append(socket);
    connect(socket, &QVSearchSocket::GoSearch, this, [this, i] { GoSearch(i); });
    connect(socket, &QVSearchSocket::ParseResult, this, [this, i](const QByteArray& body) { ParseResult(i, body); });
    // An empty reply is a page without hits.
    connect(socket, &QVSearchSocket::EmptyResult, this, [this, i] {
      answered_[i] = true;
      EngineFinished(i);
    });
    connect(socket, &QVSearchSocket::ErrorEnd, this,
            [this, i](qint64 code, bool* handled) { ErrorEnd(i, code, handled); });
  }
  answered_.fill(false, sockets_.size());
  toTell_.fill(false, sockets_.size());
}

SearchSession::~SearchSession() {
  // No reply may reach the session while it goes.
  for (QVSearchSocket* socket : sockets_) disconnect(socket, nullptr, this, nullptr);
}

QVSearchSocket* SearchSession::Socket(const QString& name) const {
  const qsizetype index = IndexOf(name);
  return index < 0 ? nullptr : sockets_[index];
}

qsizetype SearchSession::IndexOf(const QString& socket) const {
  for (qsizetype i = 0; i < sockets_.size(); ++i)
    if (sockets_[i]->objectName() == socket) return i;
  return -1;
}

void SearchSession::GoSearch(const QString& socket) {
  if (const qsizetype index = IndexOf(socket); index >= 0) GoSearch(index);
}

void SearchSession::ParseResult(const QString& socket, const QByteArray& content) {
  if (const qsizetype index = IndexOf(socket); index >= 0) ParseResult(index, content);
}

bool SearchSession::ErrorEnd(const QString& socket, qint64 code) {
  bool handled = false;
  if (const qsizetype index = IndexOf(socket); index >= 0) ErrorEnd(index, code, &handled);
  return handled;
}

bool SearchSession::AnyChosen() {
  const auto& engines = SearchEngine::All();
  return std::any_of(engines.begin(), engines.end(), [](const SearchEngine* e) { return e->Chosen(); });
}

qint64 SearchSession::Start(const SearchQuery& query) {
  query_ = query;
  idle_->stop();
  pending_ = true;
  failed_ = unconnected_ = asked_ = 0;
  toTell_.fill(false, sockets_.size());
  unconfigured_.clear();
  answered_.fill(false, sockets_.size());
  for (QVSearchSocket* socket : sockets_) {
    socket->Done = true;
    socket->Unreachable = false;
  }
  qint64 started = 0;
  // An engine that sends nothing can finish inside Search(), while later engines still have Done
  // set. The flag keeps SearchDone from taking that moment for the end of the search.
  starting_ = true;
  for (qsizetype i = 0; i < sockets_.size(); ++i) {
    const SearchEngine& engine = EngineAt(i);
    if (engine.Chosen() && engine.Unconfigured()) unconfigured_ << engine.Name();
    if (!engine.Starts(query_)) continue;
    if (engine.FirstPage() >= 0) sockets_[i]->PageCount = engine.FirstPage();
    ++started;
    // Engines that send nothing are left out, because EverySiteFailed compares this count with the
    // failures.
    if (engine.SendsRequest()) ++asked_;
    sockets_[i]->Search();
  }
  starting_ = false;
  if (started == 0) pending_ = false;
  return started;
}

QList<QVSearchSocket::Failure> SearchSession::Failures() const {
  QList<QVSearchSocket::Failure> failures;
  for (qsizetype i = 0; i < sockets_.size(); ++i)
    if (toTell_.value(i)) failures << sockets_[i]->LastFailure;
  return failures;
}

bool SearchSession::EverySiteFailed() const {
  // The counts alone do not settle it, since a site that gave a page and failed on the next is in
  // failed_ too: with one site asked and one failed, its answered_ flag still makes this false.
  return asked_ > 0 && failed_ == asked_ && !answered_.contains(true);
}

void SearchSession::Cancel() {
  // Cleared before the sockets close, so that the ErrorEnd calls this causes count no failures and
  // SearchDone emits Running but not Finished.
  pending_ = false;
  // Closing a socket that waits for a reply ends its engine at once (code 102, no dialog).
  for (QVSearchSocket* socket : sockets_) socket->Close();
  GiveBackMemory();
}

void SearchSession::GiveBackMemory() {
  if (bigPage_) idle_->start();
}

void SearchSession::ResultsDropped(std::shared_ptr<void> dropped) {
  // Takes the flag, so one big page leads to one trim here. The results are then released on a
  // pool thread, before Trim, so that their room can be given back too; this frees them only if
  // the caller keeps no other reference.
  if (!std::exchange(bigPage_, false)) return;
  idle_->stop();
  QThreadPool::globalInstance()->start([dropped = std::move(dropped)]() mutable {
    dropped.reset();
    ResidentMemory::Trim();
  });
}

void SearchSession::SearchDone() {
  QStringList running;
  for (const QVSearchSocket* socket : sockets_)
    if (!socket->Done) running << socket->WebsiteName;
  Q_EMIT Running(running);
  if (!running.isEmpty()) return;
  // While engines are still being started, and after the search has ended once, nothing more happens.
  if (starting_ || !pending_) return;
  // Cleared before the signal, so a slot that starts a new search at once does not have its
  // pending_ overwritten here.
  pending_ = false;
  Q_EMIT Finished();
  GiveBackMemory();
}

QList<LyricsSearchResultRef> SearchSession::Grade(const QList<LyricsSearchResultRef>& hits,
                                                  LyricsSearchResultRef* taken) const {
  QList<LyricsSearchResultRef> page;
  page.reserve(hits.size());
  for (const LyricsSearchResultRef& hit : hits) {
    // Only web pages are ever listed or queued, whoever named them.
    if (!hit || !WebAddress::IsWeb(hit->URL)) continue;
    hit->Rank = SearchRank::Calculate(query_, *hit);
    page << hit;
    // The first hit of rank 5 ends the page: it is listed and handed back through taken, and the
    // hits after it are neither graded nor listed. Otherwise taken is left as the caller set it.
    if (hit->Rank == 5 && modPrefs::search_autoSelectMaxRank) {
      *taken = hit;
      break;
    }
  }
  return page;
}

LyricsSearchResultRef SearchSession::Winner(const QList<LyricsSearchResultRef>& shown) {
  return modPrefs::search_autoDetect ? SearchWinner::Choose(shown) : LyricsSearchResultRef();
}

void SearchSession::GoSearch(qsizetype index) {
  const SearchEngine& engine = EngineAt(index);
  QVSearchSocket* socket = sockets_[index];
  if (!engine.SendsRequest()) {
    EngineFinished(index);
    return;
  }
  socket->WebsiteName = engine.Name();
  if (engine.MaxPage() >= 0) socket->SelfMaxPage = engine.MaxPage();
  socket->Done = false;
  const SearchEngine::Request request = engine.RequestFor(query_, socket->PageCount);
  for (const auto& [name, value] : request.headers) socket->SetRequestHeader(name, value);
  socket->Get(request.url);
}

void SearchSession::ParseResult(qsizetype index, const QByteArray& content) {
  QVSearchSocket* socket = sockets_[index];
  const SearchEngine& engine = EngineAt(index);
  answered_[index] = true;
  constexpr qsizetype kBigPageBytes = 1024 * 1024;
  if (content.size() >= kBigPageBytes) bigPage_ = true;
  // The engine takes the page over from the socket: it may give its room back as it reads it, and what is
  // left of it goes once read, so the rows listed next take its room.
  QByteArray page = content;
  // The page is held in a QByteArray of its own before the socket lets go of it; content may refer
  // to the socket's buffer and is not read after this.
  socket->ReleasePage();
  const SearchEngine::Answer answer = engine.Parse(std::move(page));
  for (const QString& message : answer.errors) DebugLog::Event(QStringLiteral("Error"), message);
  if (answer.reauthenticate) Q_EMIT ReauthenticationRequested();
  if (answer.page.noHits) {
    EngineFinished(index);
    return;
  }
  bool more = true;
  // The slot answers through a pointer to a local, so it must be connected directly; if nothing
  // changes more, the engine goes on.
  Q_EMIT HitsFound(answer.page.hits, &more);
  if (!more) {
    EngineFinished(index);
    return;
  }
  socket->SelfMaxPage = std::min(socket->SelfMaxPage, modPrefs::GetRealMaxPages());
  // With a first page of 1 and a limit of 3, pages 1 and 2 may lead on (1 < 3, 2 < 3) and page 3
  // ends the engine.
  if (answer.page.hasNext && engine.MayPage(socket->PageCount, socket->SelfMaxPage)) {
    ++socket->PageCount;
    socket->Search();
    return;
  }
  EngineFinished(index);
}

void SearchSession::ErrorEnd(qsizetype index, qint64 code, bool* handled) {
  const SearchEngine::ErrorRule rule = EngineAt(index).OnError(code);
  // A rule that takes the failure silently for an answer (no hits) leaves the site asked.
  if (pending_ && (!rule.silent || rule.reauthenticate)) {
    ++failed_;
    // A site that already gave a page in this search was reached, so a later unreachable page does
    // not count here.
    if (sockets_[index]->Unreachable && !answered_[index]) ++unconnected_;
    if (!rule.silent && sockets_[index]->LastFailure.Failed()) toTell_[index] = true;
  }
  // Finished may be emitted inside this call, so the failure counts and flags above have to be
  // complete by now.
  EngineFinished(index);
  if (rule.reauthenticate) Q_EMIT ReauthenticationRequested();
  *handled = rule.silent;
}

void SearchSession::EngineFinished(qsizetype index) {
  sockets_[index]->Done = true;
  SearchDone();
}
