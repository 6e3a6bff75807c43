// The main window's part of applying the preferences: the lyrics view, its replacement rules, the
// toolbar and the watchers.

#include <QTimer>
#include <QToolBar>

#include "controls/LyricsField.h"
#include "prefs/PrefsNotice.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "sites/ReplacementRuleRunner.h"
#include "ui/main/winMain.h"

void winMain::ListenToPrefs() {
  // Reaching the window creates it; its opening applies the preferences once more, in full, before
  // this notice goes on.
  modPrefs::Subscribe(QStringLiteral("main window"), [] { instance()->ApplyPrefs(); });
}

void winMain::ApplyPrefs() {
  using namespace modPrefs;
  LyricsField* view = mainLyrics_;
  view->ApplyPrefsLook();
  // Unreadable stored rules are reported once and skipped; the rest still applies.
  ReplacementRuleRunner::InForce =
      other_lyricsReplacementEnabled ? ReplacementRuleRunner::FromPreferences(other_lyricsReplacementRules) : nullptr;
  view->ReplacementRunner = ReplacementRuleRunner::InForce;

  mainToolbar_->setVisible(view_toolbarVisible);
  if (other_urlCopyEnabled) {
    clipboardWatcher_->setSingleShot(false);
    clipboardWatcher_->start();
  } else {
    clipboardWatcher_->stop();
    // Switched on later, it takes what is on the clipboard then, whoever has called meanwhile.
    clipboardMark_.Off();
  }
  externalWatcher_->stop();
}
