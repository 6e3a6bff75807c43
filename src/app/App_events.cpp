// The program's own event suite "QVX!": every request of the bus service passes through this one
// dispatcher, which refuses everything until the start-up has finished.

#include <QPointer>
#include <QUrl>
#include <optional>

#include "app/App.h"
#include "app/AppleEvent.h"
#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "player/modAE.h"
#include "search/SearchWindowLink.h"
#include "sites/Lyrics.h"
#include "ui/main/winMain.h"
#include "util/WebAddress.h"
#include "util/modVersion.h"

namespace {

// Class and event codes match in either case: "DNLD" is taken as "dnld".
bool Same(const QString& a, const QString& b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Always returns false, so a caller can refuse and return in one statement. An empty logMessage
// refuses without a log line.
bool Refuse(AppleEvent& event, const QString& reason, const QString& logMessage) {
  if (!logMessage.isEmpty()) App::DebugEvent(QStringLiteral("Error"), QStringLiteral("AppleEvent: ") + logMessage);
  event.Refusal = reason;
  return false;
}

bool IsWebAddress(const QString& text) {
  const QUrl url(text);
  return WebAddress::IsWeb(url) && !url.host().isEmpty();
}

// True means the page was queued, not that it was fetched; a script learns the outcome later
// through "done" and "gtxt". The length is checked before the address is parsed as a URL.
bool Download(AppleEvent& event) {
  const QString url = event.StringParam(QStringLiteral("----"));
  if (url.isEmpty()) return Refuse(event, QStringLiteral("NoAddress"), QStringLiteral("no URL specified."));
  // Only web pages are ever fetched, whoever hands in the address.
  if (WebAddress::TooLong(url))
    return Refuse(event, QStringLiteral("BadAddress"),
                  QStringLiteral("address too long (") + QString::number(url.size()) + QStringLiteral(" characters)."));
  if (!IsWebAddress(url))
    return Refuse(event, QStringLiteral("BadAddress"), QStringLiteral("not an http or https address."));
  // Straight to the program's queue, made at start-up: the main window, built or not, shows the download.
  if (!LyricsDownloader::QueueCallerPage(url))
    return Refuse(event, QStringLiteral("QueueNotAvailable"), QStringLiteral("the download queue is not available."));
  return true;
}

// One non-empty keyword is enough; the others are handed on empty.
bool Search(AppleEvent& event) {
  const QString title = event.StringParam(QStringLiteral("kTtl"));
  const QString artist = event.StringParam(QStringLiteral("kArt"));
  const QString lyrics = event.StringParam(QStringLiteral("kLrc"));
  const QString tv = event.StringParam(QStringLiteral("kTVT"));
  if (title.isEmpty() && artist.isEmpty() && lyrics.isEmpty() && tv.isEmpty())
    return Refuse(event, QStringLiteral("NoKeywords"), QStringLiteral("no search keywords specified."));
  SearchWindowLink* search = SearchWindowLink::Instance();
  if (!search)
    return Refuse(event, QStringLiteral("NotAvailable"), QStringLiteral("the search window is not available."));
  search->Search(title, artist, lyrics, tv);
  return true;
}

bool Cooperation(AppleEvent& event, bool enabled) {
  SearchWindowLink* search = SearchWindowLink::Instance();
  if (!search)
    return Refuse(event, QStringLiteral("NotAvailable"), QStringLiteral("the search window is not available."));
  search->SetCooperation(enabled);
  return true;
}

// The page whose download failed last, and why, while what is shown is what was shown before it: a
// script that asked for that page is told it failed, not handed the lyrics of the one before.
struct FailedPage {
  QString url;
  QString cause;
};
// Set by a failure that put the earlier record back, and cleared when the next download starts.
// While it is set, "done" answers false and "gtxt" refuses.
std::optional<FailedPage> gFailedPage;
// The QPointer turns null when the downloader is destroyed, so a later one is never mistaken for
// it, even at the same address.
QPointer<LyricsDownloader> gWatched;

// Runs at each accepted event as well as on request, so it must not connect twice: the same
// downloader is skipped. A new one drops the failure remembered from the old. The downloader is
// also the context object of both connections, which therefore end with it.
void WatchDownloads() {
  LyricsDownloader* downloader = LyricsDownloader::Current();
  if (!downloader || downloader == gWatched) return;
  gWatched = downloader;
  gFailedPage.reset();
  QObject::connect(downloader, &LyricsDownloader::Started, downloader, [] { gFailedPage.reset(); });
  QObject::connect(downloader, &LyricsDownloader::Failed, downloader,
                   [](const QString& url, const QString& cause, bool restored) {
                     // Without a restored record there is no older page to mistake for the
                     // requested one, so the record's own Ready flag decides. The cause is
                     // flattened to one line, as it is later quoted inside a sentence: "timed
                     // out", newline, "retry" becomes "timed out retry".
                     if (restored)
                       gFailedPage = FailedPage{url, QString(cause).replace(u'\n', u' ').simplified()};
                     else
                       gFailedPage.reset();
                   });
}

// The record the main window shows, or, before it is built, the one the program's downloader holds for
// it to show.
const Lyrics& LyricsOnDisplay() {
  // The downloader's record serves only while no main window exists; with neither present, the
  // window's instance is asked for.
  if (!winMain::existing())
    if (const LyricsDownloader* downloader = LyricsDownloader::Current()) return *downloader->Record();
  return *winMain::instance()->MainLyrics()->LyricsData;
}

bool LyricsReady() {
  return LyricsOnDisplay().Ready && !gFailedPage;
}

// The remembered failure is tested before Ready, because a restored record can be ready and still
// belong to the earlier page. Of the field flags the first one set wins, so kTtl together with
// kLrc yields the title. With none set, the text comes from the main window's lyrics field instead
// of the record.
bool LyricsText(AppleEvent& event) {
  const Lyrics& record = LyricsOnDisplay();
  if (gFailedPage) {
    const QString failed =
        QStringLiteral("The download of ") + gFailedPage->url + QStringLiteral(" failed") +
        (gFailedPage->cause.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + gFailedPage->cause);
    // The script gets the whole sentence here besides the short reason code. A cause of "timed
    // out" ends it with "failed: timed out"; an empty cause ends it with "failed."
    event.RefusalText = failed;
    return Refuse(event, QStringLiteral("LyricsNotReady"), QStringLiteral("Lyrics is not ready (") + failed + u')');
  }
  if (!record.Ready) return Refuse(event, QStringLiteral("LyricsNotReady"), QStringLiteral("Lyrics is not ready"));
  QString text;
  if (event.BooleanParam(QStringLiteral("kTtl")))
    text = record.Title;
  else if (event.BooleanParam(QStringLiteral("kArt")))
    text = record.Artist;
  else if (event.BooleanParam(QStringLiteral("kLrc")))
    text = record.LyricsText;
  else if (event.BooleanParam(QStringLiteral("kTVT")))
    text = QStringLiteral("Class kTVT for this Event ID is not implemented.");
  else
    text = winMain::instance()->MainLyrics()->GetText();
  // The text goes into the reply event itself as "utxt" data, whereas "done" and "vers" answer
  // through ReplyValue.
  modAE::SetRawData(event.Reply, QStringLiteral("----"), QStringLiteral("utxt"), modAE::StringToUTXT(text));
  return true;
}

}  // namespace

void App::WatchDownloadsForScripts() {
  WatchDownloads();
}

// The result says whether the event was answered, not what the answer was: "done" returns true
// even when its ReplyValue is false. The start-up check comes first, so nothing below it runs
// before AcceptAppleEvent is set.
bool App::Event_HandleAppleEvent(AppleEvent& event, const QString& eventClass, const QString& eventID) {
  if (!AcceptAppleEvent) return Refuse(event, QStringLiteral("NotStarted"), QString());
  // Picks up a downloader made or replaced since the last event, before a request can start a
  // download whose failure would otherwise go unnoticed.
  WatchDownloads();
  // A foreign event class is refused without a log line, while an unknown ID within the suite is
  // logged below.
  if (!Same(eventClass, QStringLiteral("QVX!"))) return Refuse(event, QStringLiteral("NotImplemented"), QString());
  if (Same(eventID, QStringLiteral("dnld"))) return Download(event);
  if (Same(eventID, QStringLiteral("srch"))) return Search(event);
  if (Same(eventID, QStringLiteral("iTC0"))) return Cooperation(event, false);
  if (Same(eventID, QStringLiteral("iTC1"))) return Cooperation(event, true);
  if (Same(eventID, QStringLiteral("done"))) {
    event.ReplyValue = LyricsReady();
    return true;
  }
  if (Same(eventID, QStringLiteral("gtxt"))) return LyricsText(event);
  if (Same(eventID, QStringLiteral("vers"))) {
    event.ReplyValue = modVersion::DVersion();
    return true;
  }
  return Refuse(event, QStringLiteral("NotImplemented"),
                QStringLiteral("Event ID ") + eventID + QStringLiteral(" is not implemented."));
}
