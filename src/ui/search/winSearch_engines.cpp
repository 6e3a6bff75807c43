// The window's side of the running search: the session's engine sockets and their handlers by name,
// and what the session reports (a page of hits, the engines still running, the end of the search, a
// sign-in request) shown in the window.

#include "controls/ProgressWheel.h"
#include "net/QVSearchSocket.h"
#include "search/SearchSession.h"
#include "ui/search/winSearch.h"

void winSearch::BindEngines() {
  session_ = new SearchSession(this);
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
