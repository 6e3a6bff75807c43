// Moving the preferences between the store and the controls named after them: one walk of rows,
// tab by tab, that loading and storing share. Each row reaches its control anew by name.

#include <functional>
#include <variant>

#include "prefs/PrefKeys.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "ui/main/winMain.h"
#include "ui/prefs/PrefsNumbers.h"
#include "ui/prefs/winPrefs.h"
#include "util/NilObjectException.h"

using namespace modPrefs;

namespace {

enum class Bind {
  Check,     // check box value
  Text,      // text unchanged
  Number,    // an integer as decimal text, stored as the whole part of the number the text begins with
  Index,     // the chosen row of a menu, no offset
  Inverted,  // a button's enabled state holds the opposite of the preference
};

// A preference and its control, which is named after the preference's key.
struct Row {
  Key key;
  Bind bind;
};

// The walk; the colour swatch is its own step after view_centering.
const Row kView[] = {
    {Key::view_font, Bind::Text},
    {Key::view_fontSize, Bind::Number},
    {Key::view_centering, Bind::Check},
};
const Row kViewAfterColour[] = {
    {Key::view_toolbarVisible, Bind::Check},
};
const Row kSave[] = {
    {Key::save_folder, Bind::Text},
    {Key::save_nameFormat, Bind::Text},
    {Key::save_format, Bind::Text},
    {Key::save_asHtml, Bind::Check},
    {Key::save_htmlTemplate, Bind::Text},
    {Key::save_encoding, Bind::Index},
    {Key::save_overwrite, Bind::Index},
    {Key::save_autoExec, Bind::Check},
    {Key::save_createArtistFolders, Bind::Check},
};
const Row kPrint[] = {
    {Key::print_marginTop, Bind::Number},   {Key::print_marginBottom, Bind::Number},
    {Key::print_marginLeft, Bind::Number},  {Key::print_marginRight, Bind::Number},
    {Key::print_inTwoColumns, Bind::Check}, {Key::print_spaceBetweenColumns, Bind::Number},
    {Key::print_showSettings, Bind::Check}, {Key::print_autoExec, Bind::Check},
};
const Row kPlayer[] = {
    {Key::itunes_format, Bind::Text},
    {Key::itunes_overwrite, Bind::Index},
    {Key::itunes_autoExec, Bind::Check},
    {Key::itunes_confirmBeforeApplying, Bind::Check},
    {Key::itunes_skipSongsWithLyrics, Bind::Check},
    {Key::itunes_showLyricsInMainWindow, Bind::Check},
    {Key::itunes_skipUnsupportedSongs, Bind::Check},
    {Key::itunes_disconnectBeforeQuitting, Bind::Check},
    {Key::itunes_autoExecSync, Bind::Check},
    {Key::itunes_searchPreprocess, Bind::Check},
    {Key::itunes_pauseBeforeApply, Bind::Check},
    {Key::itunes_nextTrackIfNoSearchResults, Bind::Check},
    {Key::itunes_nextTrackIfAutoDetectFailed, Bind::Check},
};
// The template comes before its character set, whose change heads it with the declaration.
const Row kIpodCopy[] = {
    {Key::ipod_folder, Bind::Text},
    {Key::ipod_nameFormat, Bind::Text},
    {Key::ipod_format, Bind::Text},
    {Key::ipod_encoding, Bind::Index},
    {Key::ipod_overwrite, Bind::Index},
    {Key::ipod_autoExec, Bind::Check},
    {Key::ipod_createArtistFolders, Bind::Check},
    {Key::copy_format, Bind::Text},
    {Key::copy_autoExec, Bind::Check},
};
// The switch comes first, so the fields it enables are enabled before they are filled.
const Row kConnection[] = {
    {Key::connection_proxyEnabled, Bind::Check}, {Key::connection_proxyHost, Bind::Text},
    {Key::connection_proxyPort, Bind::Number},   {Key::connection_proxyUsername, Bind::Text},
    {Key::connection_proxyPassword, Bind::Text},
};
const Row kSearch[] = {
    {Key::search_maxPage, Bind::Index},           {Key::search_fontSize, Bind::Number},
    {Key::search_autoSelectMaxRank, Bind::Check}, {Key::search_autoDetect, Bind::Check},
    {Key::search_autoCancelFilter, Bind::Check},  {Key::search_newSongsFirst, Bind::Check},
    {Key::search_noGuitarCode, Bind::Check},      {Key::search_noLyricWiki, Bind::Check},
};
const Row kOther[] = {
    {Key::other_autoActivate, Bind::Check},
    {Key::other_urlCopyEnabled, Bind::Check},
    {Key::other_dragDropDownloadEnabled, Bind::Check},
    {Key::other_acceptUnknownSite, Bind::Check},
    {Key::other_disableAutoExecOnUnknownSite, Bind::Check},
    {Key::other_showHelpWithinInternalBrowser, Bind::Check},
    {Key::other_showSearchRecommendationPanel, Bind::Inverted},
    {Key::other_accessibility, Bind::Check},
    {Key::other_hideIntoTaskTray, Bind::Check},
    {Key::other_useDebugTools, Bind::Check},
    {Key::other_lyricsReplacementEnabled, Bind::Check},
    {Key::other_lyricsReplacementRules, Bind::Text},
};

// A stored code that names no row of its menu (a hand-edited file, or a page count the store reads
// as more than ten pages): storing the menu's "no row" in its place would change its meaning.
const char kUnlistedCode[] = "UnlistedCode";

// The colour swatch shows three preferences at once and is named after none.
const QLatin1String kSwatch("view_fontColor");

template <typename T>
T* Fetch(const winPrefs* window, QLatin1String name) {
  auto* control = qobject_cast<T*>(window->Control(name));
  if (!control) throw NilObjectException(QStringLiteral("winPrefs.") + name);
  return control;
}
template <typename T>
T* Fetch(const winPrefs* window, Key key) {
  return Fetch<T>(window, KeyText(key));
}

void Load(winPrefs* window, const Row& row) {
  using namespace prefsnumbers;
  const ValueRef value = ValueOf(row.key);
  switch (row.bind) {
    case Bind::Check: Fetch<QCheckBox>(window, row.key)->setChecked(*std::get<bool*>(value)); break;
    case Bind::Text: SetTextOf(Fetch<QWidget>(window, row.key), *std::get<QString*>(value)); break;
    case Bind::Number: SetTextOf(Fetch<QWidget>(window, row.key), QString::number(*std::get<qint64*>(value))); break;
    case Bind::Index: {
      // A code without a row leaves no row chosen; it is kept for the store unless a row is chosen.
      const qint64 code = *std::get<qint64*>(value);
      auto* menu = Fetch<QComboBox>(window, row.key);
      const bool listed = code >= 0 && code < menu->count();
      menu->setProperty(kUnlistedCode, listed ? QVariant() : QVariant(code));
      menu->setCurrentIndex(listed ? int(code) : -1);
      break;
    }
    case Bind::Inverted: Fetch<QWidget>(window, row.key)->setEnabled(!*std::get<bool*>(value)); break;
  }
}

void Apply(const winPrefs* window, const Row& row) {
  using namespace prefsnumbers;
  const ValueRef value = ValueOf(row.key);
  switch (row.bind) {
    case Bind::Check: *std::get<bool*>(value) = Fetch<QCheckBox>(window, row.key)->isChecked(); break;
    case Bind::Text: *std::get<QString*>(value) = TextOf(Fetch<QWidget>(window, row.key)); break;
    case Bind::Number: *std::get<qint64*>(value) = WholeVal(TextOf(Fetch<QWidget>(window, row.key))); break;
    case Bind::Index: {
      const auto* menu = Fetch<QComboBox>(window, row.key);
      const QVariant unlisted = menu->property(kUnlistedCode);
      *std::get<qint64*>(value) =
          menu->currentIndex() < 0 && unlisted.isValid() ? unlisted.toLongLong() : menu->currentIndex();
      break;
    }
    case Bind::Inverted: *std::get<bool*>(value) = !Fetch<QWidget>(window, row.key)->isEnabled(); break;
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
  return Fetch<QCheckBox>(window, Key::itunes_skipSongsWithLyrics)->isChecked() != itunes_skipSongsWithLyrics ||
         Fetch<QCheckBox>(window, Key::itunes_skipUnsupportedSongs)->isChecked() != itunes_skipUnsupportedSongs ||
         Fetch<QCheckBox>(window, Key::itunes_searchPreprocess)->isChecked() != itunes_searchPreprocess;
}

}  // namespace

void winPrefs::LoadPrefs() {
  // The password field shows the stored password.
  modPrefs::LoadStoredPassword();
  Walk([this](const Row* row) {
    if (row) return Load(this, *row);
    // Out-of-range components (a hand-edited file) show as the program uses them; OK stores them so.
    Fetch<RectangleControl>(this, kSwatch)
        ->SetFillColor(QColor(Channel(modPrefs::view_fontColorR), Channel(modPrefs::view_fontColorG),
                              Channel(modPrefs::view_fontColorB)));
  });
}

void winPrefs::ApplyPrefs() {
  const bool cooperationChanged = CooperationChanged(this);
  Walk([this](const Row* row) {
    if (row) return Apply(this, *row);
    // Each channel is read afresh and stored before the next.
    modPrefs::view_fontColorR = Fetch<RectangleControl>(this, kSwatch)->FillColor().red();
    modPrefs::view_fontColorG = Fetch<RectangleControl>(this, kSwatch)->FillColor().green();
    modPrefs::view_fontColorB = Fetch<RectangleControl>(this, kSwatch)->FillColor().blue();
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
