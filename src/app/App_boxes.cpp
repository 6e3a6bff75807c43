// What the message boxes (util/modMsg) show of the preferences and the music player, which stand above them.

#include "app/App.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "util/modMsg.h"

namespace {

class ProgramHost final : public modMsg::Host {
 public:
  bool BringsProgramForward() const override { return modPrefs::other_autoActivate; }
  bool IsLatestVersion() const override { return modPrefs::x_isLatestVersion; }
  QString PlayerName() const override { return modiTunes::ProductName(); }
  QString PlayerScriptsCaption() const override { return modiTunes::ScriptsProductCaption(); }
  void StartPlayer() override { modiTunes::Execute(); }
};

}  // namespace

void App::InstallMessageHost() {
  static ProgramHost host;
  modMsg::SetHost(&host);
}
