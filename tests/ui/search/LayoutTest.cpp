// Every control of the search window in its place, at the design size and after a resize, with its
// captions and font sizes; and pictures of the window kept under the build's test-output folder.

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>

#include "SearchWindowFixture.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"

inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace searchwindowtest {
namespace {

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
  Save(window, QStringLiteral("search-window-empty.png"));

  window->resize(800, 420 + bar);
  QCoreApplication::processEvents();
  window->repaint();
  for (const Row& row : rows)
    EXPECT_EQ(InWindow(window->findChild<QWidget*>(QLatin1String(row.name))), row.grown) << row.name;

  // Captions, tool tips and the pixel sizes of the fonts.
  EXPECT_EQ(window->windowTitle(), U("歌詞検索 − Quavero"));
  EXPECT_EQ(window->SearchBtn()->text(), U("検索"));
  EXPECT_EQ(window->iTunesSyncSearchEnable()->text(), U("自動検索 "));
  EXPECT_EQ(window->iTunesAutoSkipMode()->text(), U("連続モード  "));
  EXPECT_EQ(window->iTunesSyncButton()->Caption(), U("ミュージック連携"));
  EXPECT_EQ(window->iTunesTrackControl()->SegmentCount(), 2);
  EXPECT_EQ(window->FilterSelect()->count(), 7);
  EXPECT_EQ(window->FilterSelect()->itemText(6), U("キーワード..."));
  EXPECT_EQ(window->FilterSelect()->toolTip(), U("検索結果のフィルタ条件を指定します"));
  EXPECT_EQ(List()->font().pixelSize(), 11);
  EXPECT_EQ(window->FieldTitle()->font().pixelSize(), 11);
  EXPECT_EQ(window->ResultCount()->TextSize, 11);
  EXPECT_FALSE(window->DownloadBtn()->isVisible());
  EXPECT_FALSE(window->iTunesSyncSearchEnable()->isEnabled());
  EXPECT_EQ(window->iTunesUpdate()->interval(), 1000);
  EXPECT_FALSE(window->iTunesUpdate()->isActive());
  EXPECT_EQ(window->DLBtnUpdater()->interval(), 100);
  EXPECT_TRUE(window->DLBtnUpdater()->isActive());
  QStringList headings;
  for (int i = 0; i < 9; ++i) headings << List()->model()->headerData(i, Qt::Horizontal).toString();
  EXPECT_EQ(headings, QStringList({U(" "), U("タイトル"), U("アーティスト"), U("作詞"), U("作曲"), U("歌い出し"),
                                   U("情報"), U("ソース"), U("URL")}));

  // A picture with results, one of them selected, and the filter popup on "フィルタ B".
  window->resize(760, 380);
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
  Save(window, QStringLiteral("search-window-results.png"));
  window->FilterSelect()->setCurrentIndex(2);
  Save(window, QStringLiteral("search-window-filter-b.png"));
}

}  // namespace
}  // namespace searchwindowtest
