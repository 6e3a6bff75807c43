// The result list: its filters (popup, keyword window, menu), sorting, the commands that queue rows,
// the download button's captions, plain-text display, and column settings kept across a restart.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>

#include "SearchWindowFixture.h"
#include "controls/ContextMenuDriver.h"
#include "controls/MetalFloor.h"
#include "diagnostics/winDebug.h"
#include "search/SearchEngine.h"
#include "search/SearchWindowLink.h"
#include "ui/search/DebugResultList.h"

namespace searchwindowtest {
namespace {

// Picks the menu item shown with the given caption.
void ChooseByCaption(QWidget* control, QPoint pos, const QString& caption) {
  QTimer::singleShot(0, control, [caption] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    for (QAction* a : menu->actions())
      if (a->text() == caption) {
        menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
        return;
      }
    menu->close();
  });
  QContextMenuEvent e(QContextMenuEvent::Mouse, pos, control->mapToGlobal(pos));
  QApplication::sendEvent(control, &e);
}

QPoint RowPoint(ResultBox* list, qint64 row) {
  return list->visualRect(list->model()->index(int(row), 1)).center();
}

class ResultListTest : public SearchWindowTest {
 protected:
  // Ranks 5, 4, 3, 2, 1, 0 and an unranked hit, added as the engines add them.
  void AddSixRanks() {
    window->searchCanceled = false;  // as while a search runs
    for (const LyricsSearchResultRef& hit : {Hit(QStringLiteral("Rain E"), QStringLiteral("Sora"), 0),
                                             Hit(QStringLiteral("Rain Star"), QStringLiteral("Umi"), 5),
                                             Hit(QStringLiteral("Rain C"), QStringLiteral("Sora"), 2),
                                             Hit(QStringLiteral("Rain A"), QStringLiteral("Kaze"), 4),
                                             Hit(QStringLiteral("Rain D"), QStringLiteral("Umi"), 1),
                                             Hit(QStringLiteral("Rain B"), QStringLiteral("Sora"), 3)})
      List()->AddResult(hit, false);
  }
};

TEST_F(ResultListTest, RankAndKeywordFiltersAreExclusiveAndCountEveryHit) {
  for (const auto& hit : {Hit(QStringLiteral("Star"), QStringLiteral("Umi"), 5),
                          Hit(QStringLiteral("Ranked A"), QStringLiteral("Sora"), 4),
                          Hit(QStringLiteral("Ranked E"), QStringLiteral("Sora"), 0),
                          Hit(QStringLiteral("Unranked"), QStringLiteral("Sora"), -1)})
    List()->AddResult(hit, true);
  EXPECT_EQ(List()->CountAllResults, 4);
  EXPECT_EQ(List()->CountVisibleResults, 3);  // an unranked hit is never a row

  struct Case {
    int popup;
    QStringList titles;
  };
  const Case cases[] = {{1, {QStringLiteral("Star")}},
                        {2, {QStringLiteral("Star"), QStringLiteral("Ranked A")}},
                        {5, {QStringLiteral("Star"), QStringLiteral("Ranked A")}},
                        {0, {QStringLiteral("Star"), QStringLiteral("Ranked A"), QStringLiteral("Ranked E")}}};
  for (const Case& c : cases) {
    window->FilterSelect()->setCurrentIndex(c.popup);
    EXPECT_EQ(Column(ResultBox::kTitle), c.titles) << c.popup;
    EXPECT_EQ(List()->CountAllResults, 4);
    EXPECT_EQ(List()->IsFilterEnabled(), c.popup != 0);
  }
  window->FilterSelect()->setCurrentIndex(1);
  EXPECT_EQ(window->ResultCount()->Text(), U("1 / 4 件"));

  // A keyword switches the rank filter off; the same keyword in another case changes nothing.
  EXPECT_TRUE(List()->SetSentenceFilter(QStringLiteral("sora")));
  EXPECT_EQ(List()->RankFilter(), -1);
  EXPECT_EQ(Column(ResultBox::kTitle), QStringList({QStringLiteral("Ranked A"), QStringLiteral("Ranked E")}));
  QSignalSpy counter(List(), &ResultBox::CounterChanged);
  EXPECT_FALSE(List()->SetSentenceFilter(QStringLiteral("SORA")));
  EXPECT_EQ(counter.count(), 0);
  // Only the six text fields are searched, each on its own: no match across a border, none in the address.
  EXPECT_TRUE(List()->SetSentenceFilter(QStringLiteral("StarUmi")));
  EXPECT_EQ(List()->RowCount(), 0);
  EXPECT_TRUE(List()->SetSentenceFilter(QStringLiteral("lyrics.test")));
  EXPECT_EQ(List()->RowCount(), 0);
  // Reset keeps the filter for the next search, and raises the counter once.
  counter.clear();
  List()->Reset();
  EXPECT_EQ(counter.count(), 1);
  EXPECT_EQ(List()->CountAllResults + List()->CountVisibleResults, 0);
  EXPECT_EQ(List()->SentenceFilter(), QStringLiteral("lyrics.test"));
}

TEST_F(ResultListTest, TheKeywordWindowFiltersAsTheUserTypesAndEscEndsIt) {
  AddSixRanks();
  window->show();
  window->FilterSelect()->setCurrentIndex(6);
  winIncrementalSearch* filter = winIncrementalSearch::existing();
  ASSERT_TRUE(filter && filter->isVisible());
  // Placed 50 below the popup's bottom, at its left.
  const QPoint origin = window->centralWidget()->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(filter->pos(), QPoint(origin.x() + 420, origin.y() + 7 + 20 + 50));
  QTest::keyClicks(filter->KeywordField(), QStringLiteral("umi"));
  EXPECT_EQ(Column(ResultBox::kArtist), QStringList({QStringLiteral("Umi"), QStringLiteral("Umi")}));
  QTest::keyClick(filter->KeywordField(), Qt::Key_Return);  // Return means nothing here
  EXPECT_EQ(List()->RowCount(), 2);
  QTest::keyClick(filter->KeywordField(), Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(window->FilterSelect()->currentIndex(), 0);
  EXPECT_EQ(List()->RowCount(), 6);
  EXPECT_FALSE(List()->IsFilterEnabled());
}

TEST_F(ResultListTest, RowsSortByRankFirstAndByAnyPressedHeading) {
  AddSixRanks();
  EXPECT_EQ(Column(ResultBox::kRank), QStringList({U(" ★ "), U("A"), U("B"), U("C"), U("D"), U("E")}));
  // A hit added later takes its place at once.
  List()->AddResult(Hit(QStringLiteral("Rain A2"), QStringLiteral("Zzz"), 4), false);
  EXPECT_EQ(List()->Cell(2, ResultBox::kTitle), QStringLiteral("Rain A2"));
  window->show();
  QHeaderView* heading = List()->header();
  QTest::mouseClick(heading->viewport(), Qt::LeftButton, {},
                    QPoint(heading->sectionViewportPosition(2) + 5, heading->height() / 2));
  EXPECT_EQ(Column(ResultBox::kArtist).first(), QStringLiteral("Kaze"));
}

// Hits arriving in pages of any size, with many ties (six ranks, artists that differ only in letter
// case, repeated titles), show as one sort of all of them would show them: by the pressed heading,
// equal keys in order of arrival. Selected rows stay selected as rows arrive around them, and rows
// removed by the user stay away.
TEST_F(ResultListTest, PagesInAnyOrderShowAsOneSortOfAllTheHits) {
  const struct {
    ResultBox::Column column;
    Qt::SortOrder order;
  } headings[] = {{ResultBox::kRank, Qt::AscendingOrder},
                  {ResultBox::kArtist, Qt::AscendingOrder},
                  {ResultBox::kArtist, Qt::DescendingOrder},
                  {ResultBox::kTitle, Qt::DescendingOrder}};
  const QStringList artists{U("sora"), U("Sora"), U("SORA"), U("Umi"), U("kaze"), U("")};
  std::mt19937 random(37);
  QList<LyricsSearchResultRef> hits;
  for (int i = 0; i < 700; ++i)
    hits << Hit(QStringLiteral("T%1").arg(random() % 9), artists[int(random() % artists.size())], qint64(random() % 6),
                QStringLiteral("https://lyrics.test/%1").arg(i));
  auto key = [](const LyricsSearchResultRef& hit, ResultBox::Column column) {
    return column == ResultBox::kRank     ? ResultBox::GetVisibleRank(hit->Rank)
           : column == ResultBox::kArtist ? hit->Artist
                                          : hit->Title;
  };
  auto urls = [&] { return Column(ResultBox::kURL); };
  for (const auto& heading : headings) {
    List()->Reset();
    List()->header()->setSortIndicator(heading.column, heading.order);
    std::shuffle(hits.begin(), hits.end(), random);
    QStringList removed, selected;
    for (qsizetype at = 0; at < hits.size();) {
      const qsizetype size = 1 + qsizetype(random() % 30);
      List()->AddResults(hits.mid(at, size));
      at += size;
      if (at > 300 && removed.isEmpty()) {
        // The user removes two rows and selects two others.
        for (const qint64 row : {3, 40}) List()->SetSelected(row, true);
        removed = {List()->Cell(3, ResultBox::kURL), List()->Cell(40, ResultBox::kURL)};
        QTest::keyClick(List(), Qt::Key_Delete);
        for (const qint64 row : {0, 17}) {
          List()->SetSelected(row, true);
          selected << List()->Cell(row, ResultBox::kURL);
        }
      }
    }
    QList<LyricsSearchResultRef> sorted = hits;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) {
      const int c = key(a, heading.column).compare(key(b, heading.column), Qt::CaseInsensitive);
      return heading.order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    QStringList expected;
    for (const LyricsSearchResultRef& hit : std::as_const(sorted))
      if (!removed.contains(hit->URL)) expected << hit->URL;
    ASSERT_EQ(urls(), expected) << heading.column << " " << heading.order;
    QStringList stillSelected;
    for (qint64 row = 0; row < List()->RowCount(); ++row)
      if (List()->Selected(row)) stillSelected << List()->Cell(row, ResultBox::kURL);
    std::sort(selected.begin(), selected.end());
    std::sort(stillSelected.begin(), stillSelected.end());
    EXPECT_EQ(stillSelected, selected) << heading.column;
    List()->clearSelection();
  }
}

// The heading measures its labels in its own face, not in bold: it is as high as the stock header
// measuring the same labels, and its labels sit on the left as a tree view's do.
TEST_F(ResultListTest, TheHeadingIsAsHighAsTheStockOne) {
  QHeaderView* heading = List()->header();
  QHeaderView stock(Qt::Horizontal);
  stock.setModel(List()->model());
  stock.setFont(heading->font());
  stock.setSortIndicatorShown(heading->isSortIndicatorShown());
  EXPECT_GT(heading->sizeHint().height(), heading->fontMetrics().height());
  EXPECT_EQ(heading->sizeHint().height(), stock.sizeHint().height());
  EXPECT_EQ(heading->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(ResultListTest, ReturnDoubleClickAndMenuQueueTheSelectedRowsTopFirst) {
  for (int i = 0; i < 10; ++i) List()->AddResult(Hit(QStringLiteral("T%1").arg(i), QStringLiteral("A"), 3), true);
  ShowActive(List());
  for (int row : {5, 2, 9}) List()->SetSelected(row, true);
  QTest::keyClick(List(), Qt::Key_Return);
  const QStringList expected{U("https://lyrics.test/T2"), U("https://lyrics.test/T5"), U("https://lyrics.test/T9")};
  EXPECT_EQ(Queued(), expected);

  // Keypad Enter is not Return.
  ForgetQueued();
  QTest::keyClick(List(), Qt::Key_Enter);
  EXPECT_TRUE(Queued().isEmpty());

  // A contextual click on one of the selected rows keeps them all, and "Download" queues all three.
  const QList<MenuItemSeen> seen = ContextClick(List()->viewport(), RowPoint(List(), 5), QStringLiteral("Download"));
  EXPECT_EQ(Queued(), expected);
  EXPECT_EQ(seen, (QList<MenuItemSeen>{{U("Download"), true},
                                       {U("DownloadAll"), true},
                                       {QString(), true},
                                       {U("FilterArtist"), false},
                                       {U("CancelFilter"), false},
                                       {QString(), true},
                                       {U("ShowURL"), false}}));

  // At most one double click a second is passed on.
  double now = 100.0;
  const auto previousClock = ResultBox::Now;
  ResultBox::Now = [&now] { return now; };
  ForgetQueued();
  List()->clearSelection();
  List()->SetSelected(1, true);
  for (double t : {100.0, 100.8, 101.0, 101.9}) {
    now = t;
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(List(), 1));
  }
  ResultBox::Now = previousClock;
  EXPECT_EQ(Queued(), QStringList({U("https://lyrics.test/T1"), U("https://lyrics.test/T1")}));
}

TEST_F(ResultListTest, DeletedRowsComeBackWithTheNextFilterChange) {
  AddSixRanks();
  ShowActive(List());
  List()->SetSelected(1, true);
  List()->SetSelected(3, true);
  QTest::keyClick(List(), Qt::Key_Delete);
  EXPECT_EQ(Column(ResultBox::kRank), QStringList({U(" ★ "), U("B"), U("D"), U("E")}));
  EXPECT_EQ(List()->CountVisibleResults, 6);
  window->FilterSelect()->setCurrentIndex(5);
  EXPECT_EQ(Column(ResultBox::kRank), QStringList({U(" ★ "), U("A"), U("B"), U("C"), U("D")}));
  EXPECT_EQ(List()->SelCount(), 0);
}

TEST_F(ResultListTest, TheDebugWindowsTestRowsShowWithoutHitsUntilTheNextFilterChange) {
  AddSixRanks();
  winSearch::RegisterAccessor();
  winDebug* debug = winDebug::instance();
  debug->show();
  debug->TabPanel1()->setCurrentIndex(1);
  QTest::mouseClick(debug->AddResultBtn(), Qt::LeftButton);
  EXPECT_EQ(List()->RowCount(), 6 + 101);
  EXPECT_EQ(List()->CountAllResults, 6);
  EXPECT_EQ(List()->CountVisibleResults, 6);
  // Each test row carries its own index and the loop's count.
  QStringList expected;
  for (int i = 0; i <= 100; ++i) expected << QStringLiteral("Foo%1|%2").arg(6 + i).arg(i);
  QStringList shown;
  for (qint64 row = 0; row < List()->RowCount(); ++row)
    if (List()->Cell(row, ResultBox::kRank) == u"X")
      shown << List()->Cell(row, ResultBox::kTitle) + u'|' + List()->Cell(row, ResultBox::kArtist);
  std::sort(shown.begin(), shown.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(shown, expected);
  EXPECT_TRUE(App::DebugEventBuffer.filter(QStringLiteral("no search result list")).isEmpty());

  window->FilterSelect()->setCurrentIndex(5);
  window->FilterSelect()->setCurrentIndex(0);
  EXPECT_EQ(List()->RowCount(), 6);
  delete debug;
  DebugResultList::Register({});
  SearchWindowLink::Register({});
}

TEST_F(ResultListTest, AnUnknownMenuItemIsLoggedOnceAndChangesNothing) {
  AddSixRanks();
  QAction bogus(QStringLiteral("?"));
  bogus.setObjectName(QStringLiteral("Bogus"));
  const struct {
    void (winSearch::*action)(QAction*);
    QString log;
  } cases[] = {
      {&winSearch::SearchResultsList_ContextualMenuAction,
       QStringLiteral("Error: BUG: undefined contextual menu item name (Bogus)")},
      {&winSearch::SearchResultsList_HeaderMenuAction,
       QStringLiteral("Error: BUG: Undefined hitItem name \"Bogus\" detected in MouseDown of SearchResultsList.")},
  };
  for (const auto& c : cases) {
    App::DebugEventBuffer.clear();
    (window->*c.action)(&bogus);
    EXPECT_EQ(App::DebugEventBuffer, QStringList{c.log});
    EXPECT_EQ(List()->RowCount(), 6);
    EXPECT_TRUE(Queued().isEmpty());
  }
}

TEST_F(ResultListTest, DownloadButtonCaptionFollowsSelectionAndShift) {
  struct Case {
    QList<int> selected;
    Qt::KeyboardModifiers keys;
    const char8_t* caption;
  };
  window->show();  // the caption timer runs while the window shows
  window->DLBtnUpdater_Action();
  EXPECT_EQ(window->DownloadBtn()->text(), U("ダウンロード"));
  EXPECT_FALSE(window->DownloadBtn()->isEnabled());
  AddSixRanks();
  const Case cases[] = {{{0}, Qt::NoModifier, u8"ダウンロード"},
                        {{0, 2, 4}, Qt::NoModifier, u8"選択項目をダウンロード"},
                        {{}, Qt::NoModifier, u8"すべてダウンロード"},
                        {{1}, Qt::ShiftModifier, u8"すべてダウンロード"}};
  for (const Case& c : cases) {
    List()->clearSelection();
    for (int row : c.selected) List()->SetSelected(row, true);
    modifiers = c.keys;
    // The caption comes from the window's own 100 ms timer.
    EXPECT_TRUE(WaitUntil(
        [&] { return window->DownloadBtn()->text() == U(c.caption) && window->DownloadBtn()->isEnabled(); }, 2000))
        << reinterpret_cast<const char*>(c.caption);
    EXPECT_TRUE(window->DownloadBtn()->isEnabled());
    EXPECT_FALSE(window->DownloadBtn()->isVisible());
  }
}

TEST_F(ResultListTest, DownloadAllAsksWhenNothingWouldBeKeptAndDecliningQueuesNothing) {
  AddSixRanks();
  dialogs.Expect(U("本当にすべてダウンロードしますか？"), U("中止"));
  window->PushDownload(U("すべてダウンロード"));
  EXPECT_TRUE(Queued().isEmpty());
  EXPECT_EQ(dialogs.Pending(), 0);
  modPrefs::print_autoExec = true;
  window->PushDownload(U("すべてダウンロード"));
  EXPECT_EQ(Queued().size(), 6);
  EXPECT_EQ(Queued().first(), U("https://lyrics.test/Rain Star"));
}

TEST_F(ResultListTest, OutsideTextStaysPlainAndOnlyWebAddressesOpen) {
  // A title that decoded to markup is shown, and tipped, as the characters it holds.
  List()->AddResult(Hit(U("<b>Bold</b> & <i>co</i>"), QStringLiteral("A"), 3), true);
  List()->AddResult(Hit(QStringLiteral("Script"), QStringLiteral("B"), 2, U("javascript:alert(1)")), true);
  const QModelIndex cell = List()->model()->index(0, 1);
  EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), U("<b>Bold</b> & <i>co</i>"));
  const QString tip = cell.data(Qt::ToolTipRole).toString();
  EXPECT_TRUE(tip.contains(U("&lt;b&gt;Bold&lt;/b&gt; &amp; &lt;i&gt;")));
  EXPECT_FALSE(tip.contains(U("<b>")));
  modPrefs::other_accessibility = true;
  window->ApplyPrefs();
  EXPECT_FALSE(cell.data(Qt::ToolTipRole).isValid());

  ShowActive(List());
  for (qint64 row : {0, 1}) {
    List()->clearSelection();
    List()->SetSelected(row, true);
    ContextClick(List()->viewport(), RowPoint(List(), row), QStringLiteral("ShowURL"));
  }
  EXPECT_EQ(opened, QStringList({U("https://lyrics.test/<b>Bold</b> & <i>co</i>")}));
  // With Shift the same place copies the address instead.
  modifiers = Qt::ShiftModifier;
  ContextClick(List()->viewport(), RowPoint(List(), 1), QStringLiteral("CopyURL"));
  EXPECT_EQ(QApplication::clipboard()->text(), U("javascript:alert(1)"));
}

TEST_F(ResultListTest, FilterByArtistAndCancelFilterFromTheRowMenu) {
  AddSixRanks();
  ShowActive(List());
  List()->SetSelected(0, true);  // " ★ " Rain Star by Umi
  ContextClick(List()->viewport(), RowPoint(List(), 0), QStringLiteral("FilterArtist"));
  EXPECT_EQ(window->FilterSelect()->currentIndex(), 6);
  ASSERT_TRUE(winIncrementalSearch::existing());
  EXPECT_EQ(winIncrementalSearch::existing()->KeywordField()->text(), QStringLiteral("Umi"));
  EXPECT_EQ(Column(ResultBox::kArtist), QStringList({QStringLiteral("Umi"), QStringLiteral("Umi")}));
  List()->SetSelected(0, true);
  ContextClick(List()->viewport(), RowPoint(List(), 0), QStringLiteral("CancelFilter"));
  EXPECT_EQ(window->FilterSelect()->currentIndex(), 0);
  EXPECT_FALSE(winIncrementalSearch::existing()->isVisible());
  EXPECT_EQ(List()->RowCount(), 6);
}

TEST_F(ResultListTest, StripClicksStepThroughTheHints) {
  window->show();
  MetalFloor* strip = window->ResultCount();
  const auto click = [strip] {
    // Clicks land on the caption's middle, where the strip draws it.
    QTest::qWait(1);
    QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() / 2, 12));
  };
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(strip->Text(), winSearch::InitialMessage1());
  click();
  EXPECT_EQ(strip->Text(), winSearch::InitialMessage2());
  click();
  EXPECT_EQ(strip->Text(), winSearch::InitialMessage1());
  AddSixRanks();
  EXPECT_EQ(strip->Text(), U("6 件"));
  for (const QString& next : {winSearch::InitialMessage1(), winSearch::InitialMessage2(), U("6 件")}) {
    strip->repaint();
    click();
    EXPECT_EQ(strip->Text(), next);
  }
  // Press and release must both be on the text: a press beside it released on it, a press on it
  // released beside it, and a contextual click change nothing.
  const QPoint onText(strip->width() / 2, 12), beside(3, 12);
  QTest::mousePress(strip, Qt::LeftButton, {}, beside);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, onText);
  QTest::mousePress(strip, Qt::LeftButton, {}, onText);
  QTest::mouseRelease(strip, Qt::LeftButton, {}, beside);
  QTest::mouseClick(strip, Qt::RightButton, {}, onText);
  EXPECT_EQ(strip->Text(), U("6 件"));
  click();
  EXPECT_EQ(strip->Text(), winSearch::InitialMessage1());
}

TEST_F(ResultListTest, ColumnSettingsSurviveARestartThroughThePreferencesFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("prefs.plist"));
  window->show();
  // Defaults: the rank column is 21 wide and fixed; the columns of no width do not show, so they count
  // as hidden (the heading menu does not tick them).
  EXPECT_EQ(modPrefs::system_resultListColumnWidths, ResultBox::DefaultWidths());
  EXPECT_EQ(List()->ColumnWidth(0), 21);
  EXPECT_FALSE(List()->IsColumnVisible(3));
  EXPECT_EQ(List()->GetHiddenColumns(), QStringLiteral("3,4,6,8"));

  // The heading menu shows "作詞" (100 wide) and hides "歌い出し" and "ソース"; the user drags the title
  // column wider.
  const qint64 summaryWidth = List()->ColumnWidth(5);
  ASSERT_GT(summaryWidth, 0);
  ChooseByCaption(List()->header()->viewport(), QPoint(50, 5), U("作詞"));
  EXPECT_EQ(List()->ColumnWidth(3), 100);
  ChooseByCaption(List()->header()->viewport(), QPoint(50, 5), U("ソース"));
  ChooseByCaption(List()->header()->viewport(), QPoint(50, 5), U("歌い出し"));
  List()->header()->resizeSection(1, 240);
  EXPECT_EQ(List()->GetHiddenColumns(), QStringLiteral("4,5,6,7,8"));
  window->CloseForQuit();
  ASSERT_TRUE(modPrefs::SavePrefs(file));

  delete winSearch::existing();
  modPrefs::ResetToStaticDefaults();
  ASSERT_TRUE(modPrefs::LoadPrefs(file));
  window = winSearch::instance();
  EXPECT_EQ(List()->GetHiddenColumns(), QStringLiteral("4,5,6,7,8"));
  EXPECT_EQ(List()->ColumnWidth(1), 240);
  EXPECT_EQ(List()->ColumnWidth(3), 100);
  EXPECT_FALSE(List()->IsColumnVisible(5));
  // A hidden column comes back at the width it had.
  ChooseByCaption(List()->header()->viewport(), QPoint(50, 5), U("歌い出し"));
  EXPECT_EQ(List()->ColumnWidth(5), summaryWidth);

  // Reset brings back the default widths: the columns of no width are hidden again.
  ChooseByCaption(List()->header()->viewport(), QPoint(50, 5), U("Reset Columns To Default"));
  EXPECT_EQ(List()->GetHiddenColumns(), QStringLiteral("3,4,6,8"));
  EXPECT_EQ(modPrefs::system_resultListColumnWidths, ResultBox::DefaultWidths());
  // Showing a hidden column again gives it 100 pixels; a malformed stored text is logged and ignored.
  modPrefs::system_resultListColumnWidths = QStringLiteral("wide,narrow");
  List()->ReloadPrefs();
  EXPECT_TRUE(App::DebugEventBuffer.join(u'\n').contains(U("Illegal column format; restoring defaults")));
}

// At the window's design size with the default widths, the source column shows every engine's name
// whole (the cell keeps two pixels on each side), and the columns still fit the list side by side when
// the rows fill it and its vertical scroll bar shows.
TEST_F(ResultListTest, AtTheDesignSizeTheSourceColumnShowsEveryEnginesNameWhole) {
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  window->searchCanceled = false;
  for (int page = 0; page < 3; ++page)
    for (const SearchEngine* engine : SearchEngine::All()) {
      const LyricsSearchResultRef hit = Hit(QStringLiteral("Rain"), QStringLiteral("Sora"), 3);
      hit->Source = engine->Name();
      List()->AddResult(hit, false);
    }
  EXPECT_TRUE(WaitUntil([&] { return List()->verticalScrollBar()->isVisible(); }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(List()->horizontalScrollBar()->isVisible());
  const QFontMetricsF metrics(List()->font());
  for (const QString& source : Column(ResultBox::kSource))
    EXPECT_LE(std::ceil(metrics.horizontalAdvance(source)) + 4, List()->ColumnWidth(ResultBox::kSource))
        << source.toStdString();
  qint64 total = 0;
  for (qint64 column = 0; column < ResultBox::kColumnCount; ++column) total += List()->ColumnWidth(column);
  EXPECT_LE(total, List()->viewport()->width());
  EXPECT_GE(List()->ColumnWidth(ResultBox::kTitle), List()->ColumnWidth(ResultBox::kSource));
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath());
  QDir().mkpath(folder);
  EXPECT_TRUE(window->grab().save(QDir(folder).filePath(QStringLiteral("search-list-sources.png"))));
}

}  // namespace
}  // namespace searchwindowtest
