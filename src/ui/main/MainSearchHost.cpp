#include "ui/main/MainSearchHost.h"

#include "controls/LyricsField.h"
#include "download/LyricsDownloader.h"
#include "ui/main/winMain.h"
#include "ui/search/SearchWindowHost.h"

namespace MainSearchHost {

namespace {
class Host : public SearchWindowHost {
 public:
  // A window not built yet shows the last text as it opens.
  void ChangeStatus(const QString& text) override {
    if (winMain* main = winMain::existing())
      main->ChangeStatus(text);
    else
      winMain::StatusBeforeOpen = text;
  }
  // The program's downloader takes the address whether or not the window is built yet; without one
  // (a program that made none at its start), the window's.
  void AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) override {
    if (LyricsDownloader* downloader = LyricsDownloader::Current())
      downloader->AddQueue(url, forTrack);
    else
      winMain::instance()->AddQueue(url, forTrack);
  }
  void LeaveTracksBut(const iTunesStatus& playing) override {
    if (LyricsDownloader* downloader = LyricsDownloader::Current()) downloader->LeaveTracksBut(playing);
  }
  void ShowPlayerLyrics(const std::shared_ptr<Lyrics>& record) override {
    winMain* main = winMain::instance();
    main->MainLyrics()->LyricsData = record;
    main->MainLyrics()->ShowLyrics();
    main->ChangeDownloadUI(false);
  }
};
}  // namespace

void Register() {
  SearchWindowHost::Register([]() -> SearchWindowHost* {
    static Host host;
    return &host;
  });
}

}  // namespace MainSearchHost
