// The Tools page, pressed as a user presses its buttons.

#include "DebugWindowFixture.h"
#include "controls/MetalFloor.h"
#include "controls/QVTextField.h"
#include "ui/main/winMain.h"
#include "ui/search/DebugResultList.h"

namespace debugtest {
namespace {

const QString kRefusal = U("この機能はデバッグビルド以外では使用できません。");

// A result list that keeps hits apart from the rows on screen, as the search window's does: a rebuild
// from its hits drops rows added without one.
class FakeResultList : public DebugResultList {
 public:
  QStringList hits;
  QList<QStringList> rows;
  void AddRow() override { rows.append(QStringList(9)); }
  qint64 LastIndex() const override { return rows.size() - 1; }
  void SetCell(qint64 row, qint64 column, const QString& text) override { rows[row][column] = text; }
  void ReapplyFilter() {
    rows.clear();
    for (const QString& hit : hits) rows.append(QStringList{QStringLiteral("A"), hit});
  }
};

TEST_F(DebugWindowTest, TheRefusingToolsLogTheirCheckpointAndRefuse) {
  winDebug* w = winDebug::instance();
  // The checkpoints reach the buffer even while the window hides them.
  Tick(w->HideCheckpoints(), true);
  const struct {
    QPushButton* button;
    const char* checkpoint;
  } cases[] = {{w->CrashBtn(), "Debug Tools: Unhandled Exception Test"},
               {w->CheckUpdateBtn(), "Debug Tools: Check for Updates"},
               {w->TriggerQVWReauth(), "Debug Tools: Trigger ZVW Re-Auth"}};
  for (const auto& c : cases) {
    App::DebugEventBuffer.clear();
    dialogs.Expect(kRefusal);
    w->TabPanel1()->setCurrentIndex(1);
    Click(c.button);
    EXPECT_EQ(dialogs.Pending(), 0) << c.checkpoint;
    EXPECT_EQ(dialogs.Shown().last().message, kRefusal);
    EXPECT_EQ(App::DebugEventBuffer, QStringList{QStringLiteral("Checkpoint: ") + QString::fromLatin1(c.checkpoint)});
  }
  EXPECT_EQ(w->Rows().size(), 11);
  EXPECT_EQ(winDebug::existing(), w);
}

TEST_F(DebugWindowTest, FlushDnsCacheLogsItsCheckpointBeforeTheFlush) {
  winDebug* w = winDebug::instance();
  w->TabPanel1()->setCurrentIndex(1);
  Click(w->FlushDNSCache());
  ASSERT_GE(App::DebugEventBuffer.size(), 2);
  EXPECT_EQ(App::DebugEventBuffer.mid(0, 2),
            (QStringList{QStringLiteral("Checkpoint: Debug Tools: Flush System DNS Cache"),
                         QStringLiteral("Checkpoint: Flushing System DNS Cache...")}));
}

TEST_F(DebugWindowTest, AddResultRowsPutsTestRowsOnTheListWithoutHits) {
  FakeResultList list;
  list.hits = {QStringLiteral("hit a"), QStringLiteral("hit b")};
  list.ReapplyFilter();
  DebugResultList::Register([&]() -> DebugResultList* { return &list; });
  winDebug* w = winDebug::instance();
  w->TabPanel1()->setCurrentIndex(1);
  Click(w->AddResultBtn());
  Click(w->AddResultBtn());
  ASSERT_EQ(list.rows.size(), 2 + 202);
  for (int i = 0; i <= 100; ++i) {
    const qint64 n = 2 + i;
    EXPECT_EQ(list.rows[n].mid(0, 4), (QStringList{QStringLiteral("X"), QStringLiteral("Foo") + QString::number(n),
                                                   QString::number(i), QString()}));
  }
  EXPECT_EQ(list.rows.last()[1], QStringLiteral("Foo203"));
  EXPECT_EQ(list.rows.last()[2], QStringLiteral("100"));
  EXPECT_EQ(list.hits.size(), 2);
  list.ReapplyFilter();
  EXPECT_EQ(list.rows.size(), 2);
  EXPECT_TRUE(App::DebugEventBuffer.isEmpty());

  DebugResultList::Register({});
  Click(w->AddResultBtn());
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList{QStringLiteral("Error: Debug Tools: no search result list to add rows to")});
}

TEST_F(DebugWindowTest, ChangeStatusWritesTheFieldIntoTheMainStatusLine) {
  modPrefs::Initialize();
  winDebug* w = winDebug::instance();
  w->TabPanel1()->setCurrentIndex(1);
  w->DebugStatusChange()->insert(U("状態のテスト"));
  Click(w->ChangeStatusBtn());
  ASSERT_NE(winMain::existing(), nullptr);
  EXPECT_EQ(winMain::existing()->StatusLine(), U("状態のテスト"));
  EXPECT_EQ(w->DebugStatusChange()->text(), U("状態のテスト"));
  w->DebugStatusChange()->clear();
  Click(w->ChangeStatusBtn());
  EXPECT_EQ(winMain::existing()->StatusLine(), QString());
  delete winMain::existing();
}

TEST_F(DebugWindowTest, SetZvurlTakesOnlyWebAddressesOrNothing) {
  winDebug* w = winDebug::instance();
  w->TabPanel1()->setCurrentIndex(1);
  const struct {
    const char* text;
    bool taken;
  } cases[] = {
      {"http://127.0.0.1:8080/quavero/03/", true},
      {"HTTPS://lyrics.example/quavero/03/", true},
      {"", true},
      {"ftp://lyrics.example/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"lyrics.example/quavero/03/", false},
      {"http://", false},
  };
  for (const auto& c : cases) {
    modPrefs::x_zelvano_url = QStringLiteral("http://before.example/quavero/03/");
    if (!c.taken) dialogs.Expect(U("このアドレスは設定できません。"));
    w->DebugZVURL()->setText(QString::fromLatin1(c.text));
    Click(w->SetZVURL());
    EXPECT_EQ(modPrefs::x_zelvano_url,
              c.taken ? QString::fromLatin1(c.text) : QStringLiteral("http://before.example/quavero/03/"))
        << c.text;
    EXPECT_EQ(dialogs.Pending(), 0) << c.text;
    EXPECT_EQ(w->DebugZVURL()->text(), QString::fromLatin1(c.text));
  }
}

}  // namespace
}  // namespace debugtest
