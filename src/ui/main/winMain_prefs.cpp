// The main window's part of applying the preferences: the lyrics view, its replacement rules, the
// toolbar and the watchers.

#include <QTimer>
#include <QToolBar>

#include "controls/LyricsField.h"
#include "platform/Appearance.h"
#include "platform/DefaultFonts.h"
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
  const bool fixedWidth = view->LyricsData->FixedWidth;
  if (fixedWidth) {
    view->SetTextFont(platform::DefaultFontFixedWidth());
  } else if (view->TextFont().compare(view_font, Qt::CaseInsensitive) != 0) {
    view->SetTextFont(view_font);
  }
  if (view->TextSize() != view_fontSize) view->SetTextSize(view_fontSize);
  view->SetTextAlignment(view_centering && !fixedWidth ? Qt::AlignHCenter : Qt::AlignLeading);
  view->SetTextColor(GetViewFontColor(platform::IsDarkAppearance()));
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
