/*
 * Creates the search window and its basic controls, and answers small questions about it, such as
 * whether a search is running or a point lies over a control. The constructor runs the setup in a
 * fixed order: CreateControls comes first because it makes the widgets that the rest of the window
 * reaches through its pointers. Clicks on the Search button and calls of PushSearchButton both end
 * in SearchBtn_Action, and changes of the list's counter lead to UpdateResultCount.
 */
#include "ui/search/winSearch.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "platform/KeyboardState.h"
#include "resources/BundleResources.h"
#include "search/SearchSession.h"
#include "search/TitleArtistSplit.h"
#include "search/WebSearchCleaner.h"
#include "ui/menus/QVMenu.h"
#include "ui/search/ResultBox.h"
#include "util/modIO.h"

QPointer<winSearch> winSearch::instance_;

std::function<bool()> winSearch::SearchCompleteSound = [] {
  QVSound* sound = search_complete_sound();
  if (sound) sound->Play();
  return sound != nullptr;
};

winSearch* winSearch::instance() {
  // The result of new is not assigned here because the constructor enters the window in instance_
  // itself.
  if (!instance_) new winSearch();
  return instance_;
}

winSearch* winSearch::existing() {
  return instance_;
}

winSearch::winSearch(QWidget* parent) : QMainWindow(parent) {
  // Calls made while the window opens reach this instance.
  if (!instance_) instance_ = this;
  setWindowTitle(QStringLiteral("検索"));
  // The Lyrics menu concerns the main window only.
  QVMenu::InstallOn(this, {MenuName::LyricsMenu});
  CreateControls();
  BindEngines();
  LayoutControls();
  ApplyPrefs();
  RestoreState();
  // Comes last because the search it takes over puts its keywords into the fields and its hits
  // into the list, which must be there by then.
  TakeOverEarlySearch();
}

winSearch::~winSearch() {
  RemovePlayerHooks();
  // No report of the search may reach the window while it goes.
  disconnect(session_, nullptr, this, nullptr);
}

void winSearch::CreateControls() {
  auto* content = new QWidget(this);
  setCentralWidget(content);
  resize(600, 400);
  // The tops passed in are 26 apart and a field is 22 high, which leaves gaps of 4 between the
  // rows.
  const auto field = [content](const char* name, int top) {
    auto* f = new QVSearchField(content);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(80, top, 300, 22);
    return f;
  };
  fieldTitle_ = field("FieldTitle", 10);
  fieldArtist_ = field("FieldArtist", 36);
  fieldLyrics_ = field("FieldLyrics", 62);
  fieldTV_ = field("FieldTV", 88);

  searchBtn_ = new QPushButton(QStringLiteral("検索"), content);
  searchBtn_->setObjectName(QStringLiteral("SearchBtn"));
  searchBtn_->setGeometry(400, 10, 80, 26);
  searchBtn_->setDefault(true);
  // A user's click reads the keyboard: Alt opens the browser's web search.
  connect(searchBtn_, &QPushButton::clicked, this, [this] { SearchBtn_Action(platform::OptionDown()); });

  auto* wheel = new ProgressWheel(content);
  wheel->setObjectName(QStringLiteral("SearchingProgressWheel"));
  wheel->hide();
  progressWheel_ = wheel;

  filterSelect_ = new QComboBox(content);
  filterSelect_->setObjectName(QStringLiteral("FilterSelect"));
  filterSelect_->setGeometry(400, 40, 120, 24);

  syncButton_ = new TogglePushButton(content);
  syncButton_->setObjectName(QStringLiteral("iTunesSyncButton"));
  syncButton_->AddSegment(QStringLiteral("連携"));
  syncButton_->setGeometry(400, 70, 80, 24);
  autoSkipMode_ = new QCheckBox(content);
  autoSkipMode_->setObjectName(QStringLiteral("iTunesAutoSkipMode"));
  autoSkipMode_->setGeometry(400, 98, 120, 20);
  autoSkipMode_->setEnabled(false);

  resultsList_ = new ResultBox(this);
  resultsList_->setObjectName(QStringLiteral("SearchResultsList"));
  connect(resultsList_, &ResultBox::CounterChanged, this, &winSearch::UpdateResultCount);
  resultCount_ = new MetalFloor(content);
  resultCount_->setObjectName(QStringLiteral("ResultCount"));
  // Lies along the bottom of the 600 by 400 window: 380 + 20 = 400.
  resultCount_->setGeometry(0, 380, 600, 20);
}

bool winSearch::IsSearching() const {
  // The button's caption is itself the record of a running search, so code that changes the
  // caption also changes this answer. The caption given in CreateControls counts as idle.
  return searchBtn_->text() == u"中止";
}

void winSearch::PushSearchButton() {
  SearchBtn_Action(false);
}

void winSearch::ExtraEngineCleaner(LyricsSearchResult& hit) {
  WebSearchCleaner::Clean(hit);
}

QPair<QString, QString> winSearch::ExtraEngineSeparateTitleArtist(const QString& text) {
  return TitleArtistSplit::Separate(text);
}

bool winSearch::Within(const QWidget* control, qint64 x, qint64 y) {
  const QPoint topLeft = control->window() == control ? QPoint(0, 0) : control->mapTo(control->window(), QPoint(0, 0));
  return modIO::InRange(x, y, topLeft.x(), topLeft.y(), control->width(), control->height());
}

// Both widgets must be in the same window, since each is measured from the corner of its own. With
// the reference at (20, 50), the point (5, 5) becomes (25, 55) in the window, and that is tested
// against the control.
bool winSearch::WithinLocal(const QWidget* control, const QWidget* reference, qint64 x, qint64 y) {
  const QPoint origin =
      reference->window() == reference ? QPoint(0, 0) : reference->mapTo(reference->window(), QPoint(0, 0));
  return Within(control, x + origin.x(), y + origin.y());
}
