// The window's side of the running search: the session's engine sockets and their handlers by name,
// and what the session reports (a page of hits, the engines still running, the end of the search, a
// sign-in request) shown in the window.

#include <QCoreApplication>
#include <QTimer>
#include <utility>

#include "controls/ProgressWheel.h"
#include "controls/QVSearchField.h"
#include "net/QVSearchSocket.h"
#include "search/SearchSession.h"
#include "ui/search/ResultBox.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winSearch.h"
#include "util/SongText.h"

bool winSearch::HoldShow = false;

winSearch::EarlySearch& winSearch::Early() {
  static EarlySearch early;
  return early;
}

namespace {

// The receiver of the session's reports while no window has taken it over.
QObject* EarlyReceiver() {
  static QObject* receiver = new QObject(qApp);
  return receiver;
}

}  // namespace

bool winSearch::SearchBeforeBuilt(const QString& title, const QString& artist, const QString& lyrics,
                                  const QString& tv) {
  if (instance_ || !SearchSession::AnyChosen()) return false;
  EarlySearch& early = Early();
  // A second request before the window is there replaces the first, as it does in the window.
  if (early.session) {
    early.session->Cancel();
  } else {
    early.session = new SearchSession(qApp);
    connect(early.session, &SearchSession::HitsFound, EarlyReceiver(), &winSearch::EarlyHitsFound);
    connect(early.session, &SearchSession::Finished, EarlyReceiver(), &winSearch::EarlySearchEnded);
  }
  QPointer<SearchSession> session = early.session;
  early = EarlySearch();
  early.session = session;
  // The keywords as the Search button reads them from the fields.
  const auto keyword = [](const QString& text) { return text.isEmpty() ? QString() : SongText::Keyword(text); };
  early.started = early.session->Start({keyword(title), keyword(artist), keyword(lyrics), keyword(tv)});
  if (early.started == 0) {
    delete early.session.data();
    early = EarlySearch();
    return false;
  }
  early.title = title;
  early.artist = artist;
  early.lyrics = lyrics;
  early.tv = tv;
  SearchWindowHost::Instance()->ChangeStatus(QStringLiteral("検索中..."));
  // Every started engine may already be done (the Sing365 engine sends nothing).
  early.session->SearchDone();
  return true;
}

void winSearch::EarlyHitsFound(const QList<LyricsSearchResultRef>& hits, bool* more) {
  EarlySearch& early = Early();
  if (early.ended) return;
  LyricsSearchResultRef taken;
  early.hits += early.session->Grade(hits, &taken);
  if (!taken) return;
  // A ★ hit ends the search and is downloaded at once, as in the window.
  *more = false;
  early.ended = early.topHit = early.downloading = true;
  early.session->Cancel();
  SearchWindowHost::Instance()->ChangeStatus(QString());
  PlaySearchCompleteSound();
  SearchWindowHost::Instance()->AddQueue(taken->URL, nullptr);
}

void winSearch::EarlySearchEnded() {
  EarlySearch& early = Early();
  early.ended = true;
  PlaySearchCompleteSound();
  // The clear winner is downloaded; the window shows the rest once the download is done. With none
  // there is nothing to wait for: the window shows the search's end now.
  const LyricsSearchResultRef winner = SearchSession::Winner(early.hits);
  if (!winner) {
    QTimer::singleShot(0, qApp, [] { winSearch::instance(); });
    return;
  }
  early.downloading = true;
  SearchWindowHost::Instance()->AddQueue(winner->URL, nullptr);
}

bool winSearch::SearchWaitsForWindow() {
  return !Early().session.isNull();
}

void winSearch::DropEarlySearch() {
  if (SearchSession* session = std::exchange(Early(), EarlySearch()).session) {
    session->Cancel();
    delete session;
  }
}

bool winSearch::SearchRunsBeforeBuilt() {
  return SearchWaitsForWindow() && !Early().ended;
}

void winSearch::TakeOverEarlySearch() {
  if (Early().session.isNull() || Early().session != session_) return;
  disconnect(session_, nullptr, EarlyReceiver(), nullptr);
  const EarlySearch early = std::exchange(Early(), EarlySearch());
  showHeld_ = HoldShow;
  if (!early.ended) {
    // Still running: the Search button takes it over, and what it found so far is listed.
    takenOverStarted_ = early.started;
    SearchFor(early.title, early.artist, early.lyrics, early.tv);
    // The Search button did not take it over (it refused the keywords): it ends here.
    if (std::exchange(takenOverStarted_, 0) > 0) {
      session_->Cancel();
      return;
    }
    resultsList_->AddResults(early.hits);
    UpdateResultCount();
    return;
  }
  // It ended before the window was there: shown as it ended.
  const auto keyword = [](const QString& text) { return text.isEmpty() ? QString() : SongText::Keyword(text); };
  QVSearchField* fields[] = {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_};
  const QString* texts[] = {&early.title, &early.artist, &early.lyrics, &early.tv};
  QString* query[] = {&queryTitle, &queryArtist, &queryLyrics, &queryTV};
  for (int i = 0; i < 4; ++i) {
    fields[i]->SetText(*texts[i]);
    *query[i] = keyword(*texts[i]);
  }
  searchCanceled = stoppedAtTopHit = early.topHit;
  resultsList_->AddResults(early.hits);
  // What it found is downloaded already, and the status line has gone on to that; else its end is told
  // now, as the window tells it.
  if (early.downloading)
    UpdateResultCount();
  else
    CompleteSearch();
  if (!isVisible() && !showHeld_) show();
}

void winSearch::ShowHeld() {
  HoldShow = false;
  // A search asked for while the windows were held is shown now, in a window built for it.
  winSearch* window = existing() || !SearchWaitsForWindow() ? existing() : instance();
  if (window && std::exchange(window->showHeld_, false) && !window->isVisible()) window->show();
}

void winSearch::BindEngines() {
  // The window takes over a search started before it was built; else it makes its own session.
  session_ = Early().session ? Early().session.data() : new SearchSession(this);
  session_->setParent(this);
  connect(session_, &SearchSession::HitsFound, this,
          [this](const QList<LyricsSearchResultRef>& hits, bool* more) { *more = AddResults(hits); });
  connect(session_, &SearchSession::Running, this, [this](const QStringList& running) {
    progressWheel_->setToolTip(running.isEmpty() ? QString()
                                                 : QStringLiteral("検索中: ") + running.join(QStringLiteral(" / ")));
  });
  connect(session_, &SearchSession::Finished, this, &winSearch::CompleteSearch);
  connect(session_, &SearchSession::ReauthenticationRequested, this, &winSearch::ReauthenticationRequested);
}

const QList<QVSearchSocket*>& winSearch::Engines() const {
  return session_->Sockets();
}

QVSearchSocket* winSearch::Socket(const char* name) const {
  return session_->Socket(QLatin1String(name));
}

// Each socket's handlers pass straight to the session's step for the engine of that socket.
#define QV_ENGINE_HANDLERS(socket)                                  \
  void winSearch::socket##_GoSearch() {                             \
    session_->GoSearch(QStringLiteral(#socket));                    \
  }                                                                 \
  void winSearch::socket##_ParseResult(const QByteArray& content) { \
    session_->ParseResult(QStringLiteral(#socket), content);        \
  }                                                                 \
  bool winSearch::socket##_ErrorEnd(qint64 code) {                  \
    return session_->ErrorEnd(QStringLiteral(#socket), code);       \
  }

QV_ENGINE_HANDLERS(SUtamap)
QV_ENGINE_HANDLERS(SKashiGet)
QV_ENGINE_HANDLERS(SUtanet)
QV_ENGINE_HANDLERS(SLyricsSearchEngine)
QV_ENGINE_HANDLERS(SSing365)
QV_ENGINE_HANDLERS(SMirel)
QV_ENGINE_HANDLERS(SExtraEngine)

#undef QV_ENGINE_HANDLERS
