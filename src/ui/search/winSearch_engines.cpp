// The window's side of the running search: the session's engine sockets and their handlers by name,
// and what the session reports (a page of hits, the engines still running, the end of the search, a
// sign-in request) shown in the window.

#include <QCoreApplication>
#include <utility>

#include "controls/ProgressWheel.h"
#include "net/QVSearchSocket.h"
#include "search/SearchSession.h"
#include "ui/search/winSearch.h"
#include "util/SongText.h"

bool winSearch::HoldShow = false;

winSearch::EarlySearch& winSearch::Early() {
  static EarlySearch early;
  return early;
}

bool winSearch::SearchBeforeBuilt(const QString& title, const QString& artist, const QString& lyrics,
                                  const QString& tv) {
  if (instance_ || !SearchSession::AnyChosen()) return false;
  EarlySearch& early = Early();
  // A second request before the window is there replaces the first, as it does in the window.
  if (early.session)
    early.session->Cancel();
  else
    early.session = new SearchSession(qApp);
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
  return true;
}

bool winSearch::SearchWaitsForWindow() {
  return !Early().session.isNull();
}

void winSearch::TakeOverEarlySearch() {
  if (Early().session.isNull() || Early().session != session_) return;
  const EarlySearch early = std::exchange(Early(), EarlySearch());
  takenOverStarted_ = early.started;
  showHeld_ = HoldShow;
  SearchFor(early.title, early.artist, early.lyrics, early.tv);
  // The Search button did not take it over (it refused the keywords): it ends here.
  if (std::exchange(takenOverStarted_, 0) > 0) session_->Cancel();
}

void winSearch::ShowHeld() {
  HoldShow = false;
  winSearch* window = existing();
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
