#include "ui/main/MainSearchHost.h"

#include "controls/LyricsField.h"
#include "ui/main/winMain.h"
#include "ui/search/SearchWindowHost.h"

namespace MainSearchHost {

namespace {
class Host : public SearchWindowHost {
 public:
  void ChangeStatus(const QString& text) override { winMain::instance()->ChangeStatus(text); }
  void AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) override {
    winMain::instance()->AddQueue(url, forTrack);
  }
  void ShowPlayerLyrics(const std::shared_ptr<Lyrics>& record) override {
    winMain* main = winMain::instance();
    main->MainLyrics()->LyricsData = record;
    main->MainLyrics()->ShowLyrics();
    main->ChangeDownloadUI(false);
  }
  void ShowMainWindow() override {
    winMain* main = winMain::instance();
    main->setVisible(true);
    main->show();
    main->raise();
    main->activateWindow();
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
