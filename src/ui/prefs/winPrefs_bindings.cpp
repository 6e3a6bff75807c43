// Moving the preferences between the store and the controls named after them: one walk of rows,
// tab by tab, that loading and storing share. Each row reaches its control anew by name.

#include <functional>
#include <variant>

#include "app/NilObjectException.h"
#include "prefs/modPrefs.h"
#include "ui/main/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"

using namespace modPrefs;

namespace {

enum class Bind {
  Check,     // check box value
  Text,      // text unchanged
  Number,    // an integer as decimal text, stored as the whole part of the number the text begins with
  Index,     // the chosen row of a menu, no offset
  Inverted,  // a button's enabled state holds the opposite of the preference
};

struct Row {
  const char* control;
  Bind bind;
  std::variant<bool*, QString*, qint64*> value;
};

// The walk; the colour swatch is its own step after view_centering.
const Row kView[] = {
    {"view_font", Bind::Text, &view_font},
    {"view_fontSize", Bind::Number, &view_fontSize},
    {"view_centering", Bind::Check, &view_centering},
};
const Row kViewAfterColour[] = {
    {"view_toolbarVisible", Bind::Check, &view_toolbarVisible},
};
const Row kSave[] = {
    {"save_folder", Bind::Text, &save_folder},
    {"save_nameFormat", Bind::Text, &save_nameFormat},
    {"save_format", Bind::Text, &save_format},
    {"save_asHtml", Bind::Check, &save_asHtml},
    {"save_htmlTemplate", Bind::Text, &save_htmlTemplate},
    {"save_encoding", Bind::Index, &save_encoding},
    {"save_overwrite", Bind::Index, &save_overwrite},
    {"save_autoExec", Bind::Check, &save_autoExec},
    {"save_createArtistFolders", Bind::Check, &save_createArtistFolders},
};
const Row kPrint[] = {
    {"print_marginTop", Bind::Number, &print_marginTop},
    {"print_marginBottom", Bind::Number, &print_marginBottom},
    {"print_marginLeft", Bind::Number, &print_marginLeft},
    {"print_marginRight", Bind::Number, &print_marginRight},
    {"print_inTwoColumns", Bind::Check, &print_inTwoColumns},
    {"print_spaceBetweenColumns", Bind::Number, &print_spaceBetweenColumns},
    {"print_showSettings", Bind::Check, &print_showSettings},
    {"print_autoExec", Bind::Check, &print_autoExec},
};
const Row kPlayer[] = {
    {"itunes_format", Bind::Text, &itunes_format},
    {"itunes_overwrite", Bind::Index, &itunes_overwrite},
    {"itunes_autoExec", Bind::Check, &itunes_autoExec},
    {"itunes_confirmBeforeApplying", Bind::Check, &itunes_confirmBeforeApplying},
    {"itunes_skipSongsWithLyrics", Bind::Check, &itunes_skipSongsWithLyrics},
    {"itunes_showLyricsInMainWindow", Bind::Check, &itunes_showLyricsInMainWindow},
    {"itunes_skipUnsupportedSongs", Bind::Check, &itunes_skipUnsupportedSongs},
    {"itunes_disconnectBeforeQuitting", Bind::Check, &itunes_disconnectBeforeQuitting},
    {"itunes_autoExecSync", Bind::Check, &itunes_autoExecSync},
    {"itunes_searchPreprocess", Bind::Check, &itunes_searchPreprocess},
    {"itunes_pauseBeforeApply", Bind::Check, &itunes_pauseBeforeApply},
    {"itunes_nextTrackIfNoSearchResults", Bind::Check, &itunes_nextTrackIfNoSearchResults},
    {"itunes_nextTrackIfAutoDetectFailed", Bind::Check, &itunes_nextTrackIfAutoDetectFailed},
};
// The template comes before its character set, whose change heads it with the declaration.
const Row kIpodCopy[] = {
    {"ipod_folder", Bind::Text, &ipod_folder},
    {"ipod_nameFormat", Bind::Text, &ipod_nameFormat},
    {"ipod_format", Bind::Text, &ipod_format},
    {"ipod_encoding", Bind::Index, &ipod_encoding},
    {"ipod_overwrite", Bind::Index, &ipod_overwrite},
    {"ipod_autoExec", Bind::Check, &ipod_autoExec},
    {"ipod_createArtistFolders", Bind::Check, &ipod_createArtistFolders},
    {"copy_format", Bind::Text, &copy_format},
    {"copy_autoExec", Bind::Check, &copy_autoExec},
};
// The switch comes first, so the fields it enables are enabled before they are filled.
const Row kConnection[] = {
    {"connection_proxyEnabled", Bind::Check, &connection_proxyEnabled},
    {"connection_proxyHost", Bind::Text, &connection_proxyHost},
    {"connection_proxyPort", Bind::Number, &connection_proxyPort},
    {"connection_proxyUsername", Bind::Text, &connection_proxyUsername},
    {"connection_proxyPassword", Bind::Text, &connection_proxyPassword},
};
const Row kSearch[] = {
    {"search_maxPage", Bind::Index, &search_maxPage},
    {"search_fontSize", Bind::Number, &search_fontSize},
    {"search_autoSelectMaxRank", Bind::Check, &search_autoSelectMaxRank},
    {"search_autoDetect", Bind::Check, &search_autoDetect},
    {"search_autoCancelFilter", Bind::Check, &search_autoCancelFilter},
    {"search_newSongsFirst", Bind::Check, &search_newSongsFirst},
    {"search_noGuitarCode", Bind::Check, &search_noGuitarCode},
    {"search_noLyricWiki", Bind::Check, &search_noLyricWiki},
};
const Row kOther[] = {
    {"other_autoActivate", Bind::Check, &other_autoActivate},
    {"other_urlCopyEnabled", Bind::Check, &other_urlCopyEnabled},
    {"other_dragDropDownloadEnabled", Bind::Check, &other_dragDropDownloadEnabled},
    {"other_acceptUnknownSite", Bind::Check, &other_acceptUnknownSite},
    {"other_disableAutoExecOnUnknownSite", Bind::Check, &other_disableAutoExecOnUnknownSite},
    {"other_showHelpWithinInternalBrowser", Bind::Check, &other_showHelpWithinInternalBrowser},
    {"other_showSearchRecommendationPanel", Bind::Inverted, &other_showSearchRecommendationPanel},
    {"other_accessibility", Bind::Check, &other_accessibility},
    {"other_hideIntoTaskTray", Bind::Check, &other_hideIntoTaskTray},
    {"other_useDebugTools", Bind::Check, &other_useDebugTools},
    {"other_lyricsReplacementEnabled", Bind::Check, &other_lyricsReplacementEnabled},
    {"other_lyricsReplacementRules", Bind::Text, &other_lyricsReplacementRules},
};

// A stored code that names no row of its menu (a hand-edited file, or a page count the store reads
// as more than ten pages): storing the menu's "no row" in its place would change its meaning.
const char kUnlistedCode[] = "UnlistedCode";

template <typename T>
T* Fetch(const winPrefs* window, const char* name) {
  auto* control = qobject_cast<T*>(window->Control(QLatin1String(name)));
  if (!control) throw NilObjectException(QStringLiteral("winPrefs.") + QLatin1String(name));
  return control;
}

void Load(winPrefs* window, const Row& row) {
  using namespace prefsnumbers;
  switch (row.bind) {
    case Bind::Check: Fetch<QCheckBox>(window, row.control)->setChecked(*std::get<bool*>(row.value)); break;
    case Bind::Text: SetTextOf(Fetch<QWidget>(window, row.control), *std::get<QString*>(row.value)); break;
    case Bind::Number:
      SetTextOf(Fetch<QWidget>(window, row.control), QString::number(*std::get<qint64*>(row.value)));
      break;
    case Bind::Index: {
      // A code without a row leaves no row chosen; it is kept for the store unless a row is chosen.
      const qint64 code = *std::get<qint64*>(row.value);
      auto* menu = Fetch<QComboBox>(window, row.control);
      const bool listed = code >= 0 && code < menu->count();
      menu->setProperty(kUnlistedCode, listed ? QVariant() : QVariant(code));
      menu->setCurrentIndex(listed ? int(code) : -1);
      break;
    }
    case Bind::Inverted: Fetch<QWidget>(window, row.control)->setEnabled(!*std::get<bool*>(row.value)); break;
  }
}

void Apply(const winPrefs* window, const Row& row) {
  using namespace prefsnumbers;
  switch (row.bind) {
    case Bind::Check: *std::get<bool*>(row.value) = Fetch<QCheckBox>(window, row.control)->isChecked(); break;
    case Bind::Text: *std::get<QString*>(row.value) = TextOf(Fetch<QWidget>(window, row.control)); break;
    case Bind::Number: *std::get<qint64*>(row.value) = WholeVal(TextOf(Fetch<QWidget>(window, row.control))); break;
    case Bind::Index: {
      const auto* menu = Fetch<QComboBox>(window, row.control);
      const QVariant unlisted = menu->property(kUnlistedCode);
      *std::get<qint64*>(row.value) =
          menu->currentIndex() < 0 && unlisted.isValid() ? unlisted.toLongLong() : menu->currentIndex();
      break;
    }
    case Bind::Inverted: *std::get<bool*>(row.value) = !Fetch<QWidget>(window, row.control)->isEnabled(); break;
  }
}

// Every row in walk order; the colour swatch's step is given as no row.
void Walk(const std::function<void(const Row*)>& step) {
  for (const Row& row : kView) step(&row);
  step(nullptr);
  for (const Row& row : kViewAfterColour) step(&row);
  for (const Row& row : kSave) step(&row);
  for (const Row& row : kPrint) step(&row);
  for (const Row& row : kPlayer) step(&row);
  for (const Row& row : kIpodCopy) step(&row);
  for (const Row& row : kConnection) step(&row);
  for (const Row& row : kSearch) step(&row);
  for (const Row& row : kOther) step(&row);
}

// Cut to 8 bits as the lyrics view reads a component, so the swatch shows the colour in use.
int Channel(qint64 value) {
  return int(value & 0xFF);
}

// Compares the three cooperation boxes with their preferences, stopping at the first that differs.
bool CooperationChanged(const winPrefs* window) {
  return Fetch<QCheckBox>(window, "itunes_skipSongsWithLyrics")->isChecked() != itunes_skipSongsWithLyrics ||
         Fetch<QCheckBox>(window, "itunes_skipUnsupportedSongs")->isChecked() != itunes_skipUnsupportedSongs ||
         Fetch<QCheckBox>(window, "itunes_searchPreprocess")->isChecked() != itunes_searchPreprocess;
}

}  // namespace

void winPrefs::LoadPrefs() {
  Walk([this](const Row* row) {
    if (row) return Load(this, *row);
    // Out-of-range components (a hand-edited file) show as the program uses them; OK stores them so.
    Fetch<RectangleControl>(this, "view_fontColor")
        ->SetFillColor(QColor(Channel(modPrefs::view_fontColorR), Channel(modPrefs::view_fontColorG),
                              Channel(modPrefs::view_fontColorB)));
  });
}

void winPrefs::ApplyPrefs() {
  const bool cooperationChanged = CooperationChanged(this);
  Walk([this](const Row* row) {
    if (row) return Apply(this, *row);
    // Each channel is read afresh and stored before the next.
    modPrefs::view_fontColorR = Fetch<RectangleControl>(this, "view_fontColor")->FillColor().red();
    modPrefs::view_fontColorG = Fetch<RectangleControl>(this, "view_fontColor")->FillColor().green();
    modPrefs::view_fontColorB = Fetch<RectangleControl>(this, "view_fontColor")->FillColor().blue();
  });
  // The search window takes the playing track up again under the new cooperation settings.
  if (cooperationChanged) {
    if (SearchWindowLink* search = SearchWindowLink::Instance()) search->ForgetPlayerTrack();
  }
  // The panel is wanted again: its never-show tick would contradict that. Only a main window that
  // exists has the tick; the preferences opened from the tutorial must not create one.
  winMain* main = winMain::existing();
  if (!main) return;
  QCheckBox* neverShow = main->SearchRecommendationNeverShow();
  if (!neverShow) throw NilObjectException(QStringLiteral("winMain.SearchRecommendationNeverShow"));
  if (neverShow->isChecked() && modPrefs::other_showSearchRecommendationPanel) neverShow->setChecked(false);
}
