// Every control of the search window in its place, at the design size and after a resize, with its
// captions, pictures and fonts; the order the Tab key walks; the busy wheel turning while a search
// runs; and pictures of the window kept under the build's test-output folder.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QToolButton>

#include "SearchWindowFixture.h"
#include "controls/MetalFloor.h"
#include "controls/ProgressWheel.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"
#include "net/QVSearchSocket.h"
#include "resources/BundleResources.h"
#include "support/HttpFixtureServer.h"
#include "support/ServiceSettingsOverride.h"

inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace searchwindowtest {
namespace {

using testsupport::HttpReply;

class LayoutTest : public SearchWindowTest {
 protected:
  QRect InWindow(const QWidget* control) const {
    const QWidget* content = window->centralWidget();
    return QRect(control->mapTo(content, QPoint(0, 0)), control->size());
  }
  static void Save(QWidget* w, const QString& name) {
    const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(folder);
    EXPECT_TRUE(w->grab().save(folder + QStringLiteral("/") + name));
  }
  static QImage Picture(const QIcon& icon) { return icon.pixmap(16, 16).toImage(); }
};

TEST_F(LayoutTest, EveryControlAtTheDesignSizeAndAfterAResize) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  struct Row {
    const char* name;
    QRect design;  // at 600 x 320
    QRect grown;   // at 800 x 420
  };
  const Row rows[] = {
      {"SearchResultsList", {-1, 131, 602, 166}, {-1, 131, 802, 266}},
      {"PredicateTitle", {0, 31, 600, 25}, {0, 31, 800, 25}},
      {"FieldTitle", {85, 34, 505, 19}, {85, 34, 705, 19}},
      {"PredicateArtist", {0, 56, 600, 25}, {0, 56, 800, 25}},
      {"FieldArtist", {85, 59, 505, 19}, {85, 59, 705, 19}},
      {"PredicateLyrics", {0, 81, 600, 25}, {0, 81, 800, 25}},
      {"FieldLyrics", {85, 84, 505, 19}, {85, 84, 705, 19}},
      {"PredicateTV", {0, 106, 600, 25}, {0, 106, 800, 25}},
      {"FieldTV", {85, 109, 505, 19}, {85, 109, 705, 19}},
      {"FilterSelect", {420, 7, 100, 20}, {620, 7, 100, 20}},
      {"SearchBtn", {530, 5, 60, 20}, {730, 5, 60, 20}},
      {"DownloadBtn", {236, -76, 114, 20}, {236, -76, 114, 20}},
      {"ResultCount", {0, 296, 600, 24}, {0, 396, 800, 24}},
      {"SearchingProgressWheel", {561, 300, 16, 16}, {761, 400, 16, 16}},
      {"iTunesSyncSearchEnable", {236, 5, 74, 20}, {236, 5, 74, 20}},
      {"iTunesAutoSkipMode", {314, 5, 81, 20}, {314, 5, 81, 20}},
      {"iTunesTrackControl", {170, 4, 46, 24}, {170, 4, 46, 24}},
      {"iTunesSyncButton", {10, 4, 150, 24}, {10, 4, 150, 24}},
  };
  EXPECT_EQ(window->centralWidget()->size(), QSize(600, 320));
  const int bar = window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0;
  EXPECT_EQ(window->minimumSize(), QSize(600, 320 + bar));
  for (const Row& row : rows) {
    auto* control = window->findChild<QWidget*>(QLatin1String(row.name));
    ASSERT_TRUE(control) << row.name;
    EXPECT_EQ(InWindow(control), row.design) << row.name;
  }
  // Each keyword field lies in its caption row, the wheel in the count strip.
  EXPECT_EQ(window->FieldTitle()->parentWidget(), window->PredicateTitle());
  EXPECT_EQ(window->FieldTV()->parentWidget(), window->PredicateTV());
  EXPECT_EQ(window->SearchingProgressWheel()->parentWidget(), window->ResultCount());
  Save(window, QStringLiteral("search-window-empty.png"));

  window->resize(800, 420 + bar);
  QCoreApplication::processEvents();
  window->repaint();
  for (const Row& row : rows)
    EXPECT_EQ(InWindow(window->findChild<QWidget*>(QLatin1String(row.name))), row.grown) << row.name;
  // The smallest size is the design size: the controls come back to their places.
  window->resize(500, 200);
  QCoreApplication::processEvents();
  for (const Row& row : rows)
    EXPECT_EQ(InWindow(window->findChild<QWidget*>(QLatin1String(row.name))), row.design) << row.name;
}

TEST_F(LayoutTest, CaptionsFontsPicturesAndStartingStates) {
  window->ApplyPrefs();
  EXPECT_FALSE(window->DLBtnUpdater()->isActive());  // a hidden window wakes nobody
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), U("歌詞検索 − Quavero"));

  // Font family and pixel size of each control that sets one.
  const QString modern = App::DefaultFontModern();
  const QString plain = App::DefaultFont();
  struct FontRow {
    QWidget* control;
    QString family;
    int pixels;
  };
  const FontRow fonts[] = {
      {List(), modern, 11},
      {window->FieldTitle(), modern, 11},
      {window->FieldTV(), modern, 11},
      {window->FilterSelect(), modern, 11},
      {window->SearchBtn(), modern, 11},
      {window->DownloadBtn(), plain, 12},
      {window->iTunesSyncSearchEnable(), plain, QFontInfo(QApplication::font()).pixelSize()},
      {window->iTunesAutoSkipMode(), plain, QFontInfo(QApplication::font()).pixelSize()},
  };
  for (const FontRow& row : fonts) {
    EXPECT_EQ(row.control->font().family(), row.family) << row.control->objectName().toStdString();
    EXPECT_EQ(row.control->font().pixelSize(), row.pixels) << row.control->objectName().toStdString();
  }
  EXPECT_EQ(window->ResultCount()->TextFont, modern);
  EXPECT_EQ(window->ResultCount()->TextSize, 11);
  EXPECT_EQ(window->ResultCount()->Text(), winSearch::InitialMessage1());

  // The keyword fields are empty and show no placeholder of their own once the preferences apply.
  for (QVSearchField* field : {window->FieldTitle(), window->FieldArtist(), window->FieldLyrics(), window->FieldTV()}) {
    EXPECT_EQ(field->EmptyString(), QString());
    EXPECT_EQ(field->text(), QString());
  }

  // The top bar: the toggle's one segment with the note picture, the two track segments, the boxes.
  TogglePushButton* toggle = window->iTunesSyncButton();
  ASSERT_EQ(toggle->SegmentCount(), 1);
  EXPECT_EQ(toggle->Caption(), U("ミュージック連携"));
  EXPECT_FALSE(toggle->Value());
  EXPECT_EQ(toggle->SelectionStyle(), SegmentedButton::kSelectOne);
  EXPECT_EQ(toggle->Segment(0)->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(toggle->Segment(0)->width(), 150);
  EXPECT_EQ(Picture(toggle->Segment(0)->icon()), MusicIcon16().toImage());
  SegmentedButton* track = window->iTunesTrackControl();
  ASSERT_EQ(track->SegmentCount(), 2);
  EXPECT_EQ(track->SelectionStyle(), SegmentedButton::kSelectNone);
  EXPECT_EQ(Picture(track->Segment(0)->icon()), ControlRight().toImage());
  EXPECT_EQ(Picture(track->Segment(1)->icon()), ControlLeft().toImage());
  EXPECT_EQ(track->Segment(0)->width(), 23);
  EXPECT_EQ(track->Segment(1)->width(), 23);
  EXPECT_EQ(window->iTunesSyncSearchEnable()->text(), U("自動検索 "));
  EXPECT_EQ(window->iTunesAutoSkipMode()->text(), U("連続モード  "));
  EXPECT_EQ(window->iTunesSyncSearchEnable()->toolTip(), U("再生中の曲の歌詞を自動的に検索します"));
  EXPECT_EQ(window->iTunesAutoSkipMode()->toolTip(), U("歌詞を設定した後、自動的に次の曲へ進みます"));
  EXPECT_FALSE(window->iTunesSyncSearchEnable()->isEnabled());
  EXPECT_FALSE(window->iTunesAutoSkipMode()->isEnabled());
  EXPECT_TRUE(window->iTunesSyncSearchEnable()->isChecked());
  EXPECT_FALSE(window->iTunesAutoSkipMode()->isChecked());

  // Search commands: the popup's seven items, the default Search button, the hidden download button.
  QStringList items;
  for (int i = 0; i < window->FilterSelect()->count(); ++i) items << window->FilterSelect()->itemText(i);
  EXPECT_EQ(items, QStringList({U("フィルタ オフ"), U("フィルタ A"), U("フィルタ B"), U("フィルタ C"), U("フィルタ D"),
                                U("フィルタ E"), U("キーワード...")}));
  EXPECT_EQ(window->FilterSelect()->currentIndex(), 0);
  EXPECT_EQ(window->FilterSelect()->toolTip(), U("検索結果のフィルタ条件を指定します"));
  EXPECT_EQ(window->SearchBtn()->text(), U("検索"));
  EXPECT_TRUE(window->SearchBtn()->isDefault());
  EXPECT_EQ(window->DownloadBtn()->text(), U("ダウンロード"));
  EXPECT_FALSE(window->DownloadBtn()->isVisible());

  // The timers: cooperation's 1 s one waits; the download button's 100 ms one runs only while the
  // window is shown, so a hidden window wakes nobody.
  EXPECT_EQ(window->iTunesUpdate()->interval(), 1000);
  EXPECT_FALSE(window->iTunesUpdate()->isActive());
  EXPECT_EQ(window->DLBtnUpdater()->interval(), 100);
  EXPECT_TRUE(window->DLBtnUpdater()->isActive());
  window->close();  // the user's close only hides it
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->DLBtnUpdater()->isActive());
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

  // The list: nine headings, the first one blank, no rows; the strip and the rows take no focus.
  QStringList headings;
  for (int i = 0; i < 9; ++i) headings << List()->model()->headerData(i, Qt::Horizontal).toString();
  EXPECT_EQ(headings, QStringList({U(" "), U("タイトル"), U("アーティスト"), U("作詞"), U("作曲"), U("歌い出し"),
                                   U("情報"), U("ソース"), U("URL")}));
  EXPECT_EQ(List()->RowCount(), 0);
  EXPECT_EQ(List()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(window->PredicateTitle()->focusPolicy(), Qt::NoFocus);

  // The window finds its nine controls without a place by their names.
  for (const char* name : {"SUtamap", "SLyricsSearchEngine", "SKashiGet", "iTunesUpdate", "SMirel", "SSing365",
                           "SUtanet", "SExtraEngine", "DLBtnUpdater"})
    EXPECT_TRUE(window->findChild<QObject*>(QLatin1String(name))) << name;
  // The seven engine sockets start idle with the same values.
  for (QVSearchSocket* engine : window->Engines()) {
    EXPECT_EQ(engine->PageCount, 0) << engine->objectName().toStdString();
    EXPECT_EQ(engine->SelfMaxPage, -1) << engine->objectName().toStdString();
    EXPECT_TRUE(engine->WebsiteName.isEmpty()) << engine->objectName().toStdString();
    EXPECT_TRUE(engine->EnableAutoRedirection);
    EXPECT_FALSE(engine->EnableCookieManagement);
    EXPECT_EQ(engine->MaxRedirects, -1);
  }
}

TEST_F(LayoutTest, TabWalksTheTopBarThenTheKeywordRowsThenTheList) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  // Cooperation enables the two boxes; the walk then passes every control that takes the focus.
  window->iTunesSyncSearchEnable()->setEnabled(true);
  window->iTunesAutoSkipMode()->setEnabled(true);
  const QList<QWidget*> expected = {window->iTunesSyncButton()->Segment(0),
                                    window->iTunesTrackControl()->Segment(0),
                                    window->iTunesTrackControl()->Segment(1),
                                    window->iTunesSyncSearchEnable(),
                                    window->iTunesAutoSkipMode(),
                                    window->FilterSelect(),
                                    window->SearchBtn(),
                                    window->FieldTitle(),
                                    window->FieldArtist(),
                                    window->FieldLyrics(),
                                    window->FieldTV(),
                                    List()};
  EXPECT_EQ(QApplication::focusWidget(), window->FieldTitle());
  window->iTunesSyncButton()->Segment(0)->setFocus(Qt::TabFocusReason);
  QList<QWidget*> walked = {QApplication::focusWidget()};
  for (qsizetype i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << QApplication::focusWidget();
  }
  EXPECT_EQ(walked, expected);
  // From the list the walk skips the hidden download button and the strip, and starts over.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), expected.first());
  // A click on the count strip leaves the focus where it was.
  QTest::mouseClick(window->ResultCount(), Qt::LeftButton, {}, QPoint(5, 12));
  EXPECT_EQ(QApplication::focusWidget(), expected.first());
}

// The hits are reached from the keyboard: Tab from the last keyword field, or Down from any, takes
// the list with its first row chosen, Return there downloads the chosen row, and Down with no hit
// listed leaves the field as it was.
TEST_F(LayoutTest, TheHitsAreReachedByTabOrDownAndReturnDownloadsOne) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  window->FieldArtist()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(window->FieldArtist(), Qt::Key_Down);
  EXPECT_EQ(QApplication::focusWidget(), window->FieldArtist());
  List()->AddResults({Hit(QStringLiteral("Rain"), QStringLiteral("A"), 4),
                      Hit(QStringLiteral("Snow"), QStringLiteral("B"), 3),
                      Hit(QStringLiteral("Wind"), QStringLiteral("C"), 2)});
  ForgetQueued();
  const struct {
    const char* name;
    QVSearchField* from;
    QList<Qt::Key> keys;
    QString queued;
  } cases[] = {
      {"Tab from the title field",
       window->FieldTitle(),
       {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Tab},
       Column(ResultBox::kURL)[0]},
      {"Down from the artist field", window->FieldArtist(), {Qt::Key_Down}, Column(ResultBox::kURL)[0]},
      {"Down from the TV field, Down again in the list",
       window->FieldTV(),
       {Qt::Key_Down, Qt::Key_Down},
       Column(ResultBox::kURL)[1]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    List()->clearSelection();
    c.from->setFocus(Qt::TabFocusReason);
    for (const Qt::Key key : c.keys) QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), List());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Queued(), QStringList({c.queued}));
    ForgetQueued();
  }
  Save(window, QStringLiteral("search-list-by-keyboard.png"));
}

TEST_F(LayoutTest, KeywordRowsDrawTheirCaptionsAndLinesAndPassClicksToTheirFields) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  QWidget* rows[] = {window->PredicateTitle(), window->PredicateArtist(), window->PredicateLyrics(),
                     window->PredicateTV()};
  QVSearchField* fields[] = {window->FieldTitle(), window->FieldArtist(), window->FieldLyrics(), window->FieldTV()};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const QImage image = rows[i]->grab().toImage();
    const QRgb ground = image.pixel(3, 12);
    // A line along the top on the first row only; along the bottom on every row but the last.
    EXPECT_EQ(image.pixel(3, 0) != ground, i == 0);
    EXPECT_EQ(image.pixel(3, 24) != ground, i != 3);
    // The caption ends at x 75, right-aligned, and leaves the gap before the field clear.
    bool inkNearEnd = false, inkInGap = false;
    for (int y = 2; y < 23; ++y) {
      for (int x = 66; x <= 75; ++x) inkNearEnd |= image.pixel(x, y) != ground;
      for (int x = 77; x < 85; ++x) inkInGap |= image.pixel(x, y) != ground;
    }
    EXPECT_TRUE(inkNearEnd);
    EXPECT_FALSE(inkInGap);
    // A click on the caption puts the keyboard focus into the row's field.
    QTest::mouseClick(rows[i], Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(QApplication::focusWidget(), fields[i]);
  }
}

TEST_F(LayoutTest, TheWheelTurnsWhileASearchRunsAndStopsAfter) {
  testsupport::HttpFixtureServer server;
  testsupport::ServiceSettingsOverride settings{"[maker]\nanime_song_search=" + server.Url(QString()).toUtf8() + "\n"};
  server.Route("/quavero/2.3/search",
               HttpReply::Page("<TITLE>Rain</TITLE><ARTIST>" + U("歌：ABC").toUtf8() + "</ARTIST><URL>" +
                               server.Url(QStringLiteral("/lyrics/1.html")).toUtf8() + "</URL><!-- Result -->")
                   .Delay(1500));
  modPrefs::search_useExtraEngine = false;
  modPrefs::search_useMirel = true;
  modPrefs::search_autoDetect = false;
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ProgressWheel* wheel = window->SearchingProgressWheel();
  EXPECT_FALSE(wheel->isVisible());
  EXPECT_FALSE(wheel->IsTurning());

  QTest::keyClicks(window->FieldTitle(), QStringLiteral("Rain"));
  QTest::mouseClick(window->SearchBtn(), Qt::LeftButton);
  ASSERT_TRUE(window->IsSearching());
  ASSERT_TRUE(wheel->isVisible());
  EXPECT_TRUE(wheel->IsTurning());
  EXPECT_EQ(InWindow(wheel), QRect(561, 300, 16, 16));
  // The wheel's picture changes as it turns.
  const QRect area(wheel->mapTo(window, QPoint(0, 0)), wheel->size());
  const QImage first = window->grab().toImage();
  const int step = wheel->Step();
  ASSERT_TRUE(WaitUntil([&] { return wheel->Step() != step; }, 2000));
  EXPECT_NE(window->grab().toImage().copy(area), first.copy(area));
  Save(window, QStringLiteral("search-window-searching.png"));

  ASSERT_TRUE(WaitUntil([&] { return !window->IsSearching(); }, 10000));
  EXPECT_FALSE(wheel->isVisible());
  EXPECT_FALSE(wheel->IsTurning());
  EXPECT_EQ(List()->RowCount(), 1);
}

TEST_F(LayoutTest, PicturesWithResultsAndAFilter) {
  window->ApplyPrefs();
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->resize(760, 380 + (window->menuWidget() ? window->menuWidget()->sizeHint().height() : 0));
  window->FieldTitle()->SetText(U("夜の歌"));
  window->FieldArtist()->SetText(U("青空楽団"));
  window->searchCanceled = false;
  const char* titles[] = {"夜の歌", "夜の歌 (Live)", "夜の歌 -acoustic-", "夜", "朝の歌"};
  for (int i = 0; i < 5; ++i) {
    auto hit = Hit(QString::fromUtf8(titles[i]), U("青空楽団"), 5 - i);
    hit->LyricsSummary = U("静かな夜に 歌が聞こえる");
    List()->AddResult(hit, true);
  }
  window->UpdateResultCount();
  List()->SetSelected(1, true);
  // Every row is 19 pixels high, whatever the font's own line height.
  EXPECT_EQ(List()->visualRect(List()->model()->index(0, 1)).height(), 19);
  Save(window, QStringLiteral("search-window-results.png"));
  window->FilterSelect()->setCurrentIndex(2);
  EXPECT_EQ(List()->RowCount(), 2);
  Save(window, QStringLiteral("search-window-filter-b.png"));
}

}  // namespace
}  // namespace searchwindowtest
