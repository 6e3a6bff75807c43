/*
 * Checks the message boxes of the program: their texts, captions and icons, and what each answer
 * sets off. A test first queues the expected boxes with the answers to give, then calls the
 * function, then inspects what was shown. The functions read global state such as preferences, the
 * player's name, the log buffer and the service settings, so the fixture resets much of it around
 * each test. Effects outside the boxes are caught by the clipboard, a recorder for opened
 * addresses and a replaceable opener for problem reports.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>
#include <QWidget>
#include <QtTest/QTest>
#include <functional>
#include <stdexcept>

#include "app/App.h"
#include "platform/SessionBus.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/QtGTest.h"
#include "support/ServiceSettingsOverride.h"
#include "util/modMsg.h"

namespace {

// Starts each test from the static preference defaults and an empty log, and undoes afterwards the
// globals that the tests set.
class MsgTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetPrefsAndLog(testsupport::PrefDefaults::Static); }
  void TearDown() override {
    modPrefs::ResetToStaticDefaults();
    modiTunes::PlayerIdentity.clear();
    // The opener set by a test captures that test's local variables by reference, so it must not
    // outlive the test.
    modMsg::SetProblemReportOpener(nullptr);
  }
  testsupport::DialogScript dialogs;
};

// Records the addresses the program hands to the desktop for a scheme.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit UrlRecorder(const QString& scheme) : scheme_(scheme) {
    // Qt calls the handler by the slot's name, so this string and the name of the slot below have
    // to stay the same.
    QDesktopServices::setUrlHandler(scheme, this, "Open");
  }
  // Without this, Qt would keep sending addresses of the scheme to a destroyed object.
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> opened;
 public Q_SLOTS:
  void Open(const QUrl& url) { opened.append(url); }

 private:
  QString scheme_;
};

}  // namespace

TEST_F(MsgTest, PlainBoxesJoinMessageAndExplanationWithOneEmptyLine) {
  struct Case {
    std::function<void()> show;
    const char* text;
    const char* title;
    qint64 style;
  };
  // A missing and an empty explanation both leave the message alone, with no trailing empty lines.
  // A single blank already counts as an explanation and is joined after "\n\n".
  const Case cases[] = {
      {[] { modMsg::SimpleError(QStringLiteral("A")); }, "A", "Error", 16},
      {[] { modMsg::SimpleError(QStringLiteral("A"), QString()); }, "A", "Error", 16},
      {[] { modMsg::SimpleError(QStringLiteral("A"), QStringLiteral("B")); }, "A\n\nB", "Error", 16},
      {[] { modMsg::SimpleError(QStringLiteral("A"), QStringLiteral(" ")); }, "A\n\n ", "Error", 16},
      {[] { modMsg::SimpleNotification(QStringLiteral("A"), QStringLiteral("B")); }, "A\n\nB", "Notification", 64},
      {[] { modMsg::RetryConfirmation(QStringLiteral("A"), QString()); }, "A", "Retry Confirmation", 53},
  };
  for (const Case& c : cases) {
    // The expected text need only be a part of what the box shows. The exact text is compared
    // below.
    dialogs.Expect(QStringLiteral("A"));
    c.show();
    const testsupport::ShownDialog& shown = dialogs.Shown().last();
    EXPECT_TRUE(shown.plainBox);
    EXPECT_EQ(shown.message, QString::fromLatin1(c.text));
    EXPECT_EQ(shown.title, QString::fromLatin1(c.title));
    EXPECT_EQ(shown.style, c.style);
  }
}

// Outside text in a box: every kind of box shows only the start of a huge text, marked as cut.
TEST_F(MsgTest, EveryBoxBoundsItsTexts) {
  const QString cut = U(u8"…（以下省略）");
  // Two ways to be too big: 5 << 20 is 5,242,880 characters on one line, while the other text has
  // 1000 line breaks in only 5000 characters.
  const QString huge = QStringLiteral("x").repeated(5 << 20);
  const QString lines = QStringLiteral("line\n").repeated(1000);
  // The clipboard notice gets a huge third argument as well. That is the text to copy, and it must
  // not get into the box.
  const std::function<void()> boxes[] = {
      [&] { modMsg::SimpleError(QStringLiteral("A"), huge); },
      [&] { modMsg::SimpleNotification(QStringLiteral("A"), lines); },
      [&] { modMsg::RetryConfirmation(QStringLiteral("A"), huge); },
      [&] { modMsg::ContinueConfirmation(QStringLiteral("A"), huge); },
      [&] { modMsg::ClipboardCopyNotification(QStringLiteral("A"), lines, huge); },
  };
  for (const auto& show : boxes) {
    dialogs.Expect(QStringLiteral("A"));
    show();
    const testsupport::ShownDialog& shown = dialogs.Shown().last();
    // Some boxes join the explanation to the message and others keep it apart. Adding both parts
    // measures them alike.
    const QString text = shown.message + shown.explanation;
    // The 10 spare characters are the seven of the cut mark, the "A" and the two line breaks that
    // join it to the explanation.
    EXPECT_LE(text.size(), modMsg::kMaxBoxCharacters + 10);
    EXPECT_LE(text.count(u'\n'), modMsg::kMaxBoxLines);
    EXPECT_TRUE(text.endsWith(cut)) << text.right(20).toStdString();
  }
  // Within the bounds a text is shown whole; a pair of surrogates is never split.
  EXPECT_EQ(modMsg::BoundedText(QStringLiteral("short\ntext")), QStringLiteral("short\ntext"));
  // A text of exactly the limit is still whole, so the bound is inclusive.
  const QString exact = QStringLiteral("y").repeated(modMsg::kMaxBoxCharacters);
  EXPECT_EQ(modMsg::BoundedText(exact), exact);
  // Each emoji takes two UTF-16 units, so the text is three units over the limit. A cut right at
  // the limit would fall between the halves of the first emoji, so the cut moves back by one and
  // only the y's remain.
  const QString emoji = QStringLiteral("y").repeated(modMsg::kMaxBoxCharacters - 1) + U(u8"😀😀");
  EXPECT_EQ(modMsg::BoundedText(emoji), QStringLiteral("y").repeated(modMsg::kMaxBoxCharacters - 1) + cut);
}

TEST_F(MsgTest, RetryConfirmationIsTrueOnlyForRetry) {
  // The answers are used up in the order they are queued: the first call gets Retry, the second
  // Cancel.
  dialogs.Expect(QStringLiteral("save"), QStringLiteral("Retry"))
      .Expect(QStringLiteral("save"), QStringLiteral("Cancel"));
  EXPECT_TRUE(modMsg::RetryConfirmation(QStringLiteral("save"), QString()));
  EXPECT_FALSE(modMsg::RetryConfirmation(QStringLiteral("save"), QString()));
}

TEST_F(MsgTest, ConfirmationsAnswerByTheirFixedCaptions) {
  struct Case {
    // The three confirmations share one signature, so one loop can check them all by pointer.
    bool (*ask)(const QString&, const QString&);
    const char* title;
    const char* action;
    const char* cancel;
  };
  const Case cases[] = {{modMsg::ContinueConfirmation, "操作の確認", "続ける", "中止"},
                        {modMsg::OverwriteWarning, "上書きの確認", "上書きする", "上書きしない"},
                        {modMsg::QuitWarning, "終了の確認", "終了する", "終了しない"}};
  for (const Case& c : cases) {
    // Two boxes are queued per case, one for each answer: first the confirming one, then the
    // refusing one.
    dialogs.Expect(QStringLiteral("Q"), U(c.action)).Expect(QStringLiteral("Q"), U(c.cancel));
    EXPECT_TRUE(c.ask(QStringLiteral("Q"), QString()));
    EXPECT_FALSE(c.ask(QStringLiteral("Q"), QStringLiteral("why")));
    // Both boxes have been shown by now, so the first of the pair is the last but one in the list.
    const testsupport::ShownDialog& first = dialogs.Shown().at(dialogs.Shown().size() - 2);
    EXPECT_EQ(first.title, U(c.title));
    EXPECT_EQ(first.explanation, QString());
    EXPECT_EQ(first.icon, 1);
    EXPECT_EQ(first.captions, QStringList({U(c.action), U(c.cancel)}));
    EXPECT_EQ(first.defaultCaption, U(c.action));
    EXPECT_EQ(first.cancelCaption, U(c.cancel));
    EXPECT_EQ(dialogs.Shown().last().explanation, QStringLiteral("why"));
  }
}

TEST_F(MsgTest, ClipboardNoticeCopiesOnlyWhenAsked) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A known text set beforehand tells a clipboard left alone from one that was emptied.
  clipboard->setText(QStringLiteral("before"));
  dialogs.Expect(QStringLiteral("ID"), QStringLiteral("OK"));
  modMsg::ClipboardCopyNotification(QStringLiteral("ID"), QString(), QStringLiteral("12345"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("before"));
  const testsupport::ShownDialog& shown = dialogs.Shown().last();
  EXPECT_EQ(shown.captions, QStringList({QStringLiteral("OK"), U("クリップボードにコピー...")}));
  // The notice asks nothing that could be cancelled, so no caption is marked as the cancelling
  // one.
  EXPECT_TRUE(shown.cancelCaption.isEmpty());
  EXPECT_EQ(shown.title, QStringLiteral("Notification"));

  dialogs.Expect(QStringLiteral("ID"), U("クリップボードにコピー..."));
  modMsg::ClipboardCopyNotification(QStringLiteral("ID"), QString(), QStringLiteral("12345"));
  EXPECT_EQ(clipboard->text(), QStringLiteral("12345"));
}

TEST_F(MsgTest, BoxesBringTheProgramForwardOnlyWhenThePreferenceAsks) {
  QWidget other, current;
  other.show();
  current.show();
  other.activateWindow();
  // The window system activates windows with a delay, so the test waits until the other window
  // really is in front. Otherwise the check after the first box would prove nothing.
  QTRY_COMPARE(QApplication::activeWindow(), &other);
  App::CurrentWindow = &current;

  modPrefs::other_autoActivate = false;
  dialogs.Expect(QStringLiteral("A"));
  modMsg::SimpleNotification(QStringLiteral("A"));
  // Here nothing should happen, so there is no condition to wait for. The pause gives an unwanted
  // activation time to arrive before the check.
  QTest::qWait(50);
  EXPECT_EQ(QApplication::activeWindow(), &other);

  modPrefs::other_autoActivate = true;
  dialogs.Expect(QStringLiteral("A"));
  modMsg::SimpleNotification(QStringLiteral("A"));
  QTRY_COMPARE(QApplication::activeWindow(), &current);
  // The pointer leads to a local widget, so it is cleared before the widget goes.
  App::CurrentWindow = nullptr;
}

TEST_F(MsgTest, FatalErrorDialogOffersTheProblemReport) {
  int reports = 0;
  // Stands in for the report window: it counts the calls and checks that the very error reached it
  // and that an empty report is allowed.
  modMsg::SetProblemReportOpener([&](const std::exception& e, bool allowEmpty) {
    ++reports;
    EXPECT_STREQ(e.what(), "boom");
    EXPECT_TRUE(allowEmpty);
  });
  const std::runtime_error error("boom");
  // The message names the type of the exception followed by its text. OK closes the box without
  // opening a report.
  dialogs.Expect(U("致命的なエラーが発生しました。 (std::runtime_error: boom)"), QStringLiteral("OK"));
  modMsg::HandleException(error);
  EXPECT_EQ(reports, 0);
  const testsupport::ShownDialog& shown = dialogs.Shown().last();
  EXPECT_EQ(shown.title, U("致命的なエラー"));
  EXPECT_EQ(shown.explanation,
            U("詳細を確認してエラーリポートを送信するには、“詳細...”ボタンをクリックしてください。"));
  EXPECT_EQ(shown.icon, 2);
  EXPECT_EQ(shown.captions, QStringList({QStringLiteral("OK"), U("詳細...")}));

  // With an outdated version the explanation gains a line in front that suggests updating. The
  // hint about the report follows it unchanged.
  modPrefs::x_isLatestVersion = false;
  dialogs.Expect(U("致命的なエラー"), U("詳細..."));
  modMsg::HandleException(error);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(
      dialogs.Shown().last().explanation,
      U("お使いのQuaveroは古いバージョンです。Quaveroのアップデートを行うことでこの問題が解消される可能性があります。\n"
        "詳細を確認してエラーリポートを送信するには、“詳細...”ボタンをクリックしてください。"));

  // An exception with an empty text still shows its type, with nothing after the colon.
  dialogs.Expect(U("(std::logic_error: )"));
  modMsg::HandleException(std::logic_error(""));
}

TEST_F(MsgTest, PlayerDialogsNameThePlayerAndActOnlyWhenConfirmed) {
  testsupport::ServiceSettingsOverride settings("[player]\ndownload_page=https://player.example/download/\n");
  // Has to exist before a box is answered with the opening button, so that the https address lands
  // here and not in a real browser.
  UrlRecorder browser(QStringLiteral("https"));

  // No player name is set yet, so the texts fall back to "Music". From the assignment below on,
  // they use the name given there.
  dialogs.Expect(U("Musicがインストールされていません。"), U("キャンセル"));
  modMsg::iTunesNotInstalled(false);
  EXPECT_TRUE(browser.opened.isEmpty());
  EXPECT_EQ(dialogs.Shown().last().title, U("Musicがインストールされていません"));
  EXPECT_EQ(dialogs.Shown().last().explanation, U("Musicのダウンロードページを開きますか？"));

  modiTunes::PlayerIdentity = QStringLiteral("Fake Player");
  dialogs.Expect(U("Fake Playerのバージョンが古いため"), U("開く"));
  // With true the box blames an outdated version instead of a missing player, and confirming opens
  // the configured page.
  modMsg::iTunesNotInstalled(true);
  EXPECT_EQ(browser.opened, QList<QUrl>({QUrl(QStringLiteral("https://player.example/download/"))}));

  // Without a configured page there is nothing to open: the box only tells, and the log says why.
  ServiceSettings::Load(QString());
  dialogs.Expect(U("Fake Playerがインストールされていません。"));
  modMsg::iTunesNotInstalled(false);
  EXPECT_EQ(dialogs.Shown().last().captions, QStringList({QStringLiteral("OK")}));
  EXPECT_TRUE(dialogs.Shown().last().explanation.isEmpty());
  // Still the one address from before, so this box opened nothing.
  EXPECT_EQ(browser.opened.size(), 1);
  // The single line also shows that the boxes with a configured page logged nothing.
  EXPECT_EQ(App::DebugEventBuffer,
            QStringList({QStringLiteral("Error: No download page of the music player is configured")}));

  // No player runs nor can be started: the box says so, with the page only where there is one.
  const QString none = U("起動できるプレーヤーが見つかりませんでした。");
  dialogs.Expect(U("Fake Playerが起動していません。"));
  modMsg::NoPlayerRunning();
  EXPECT_EQ(dialogs.Shown().last().title, U("Fake Playerが起動していません"));
  EXPECT_TRUE(dialogs.Shown().last().explanation.startsWith(none));
  EXPECT_EQ(dialogs.Shown().last().captions, QStringList({QStringLiteral("OK")}));
  {
    // Brings the page back for this one box, which then offers to open it after telling that no
    // player can be started.
    testsupport::ServiceSettingsOverride page("[player]\ndownload_page=https://player.example/download/\n");
    dialogs.Expect(none, U("開く"));
    modMsg::NoPlayerRunning();
    EXPECT_TRUE(dialogs.Shown().last().explanation.endsWith(U("Fake Playerのダウンロードページを開きますか？")));
    // The address opened here is the second one in the recorder, after the one of the outdated
    // player.
    EXPECT_EQ(browser.opened.size(), 2);
  }

  dialogs.Expect(U("Fake Playerが起動していません。"), U("キャンセル"));
  modMsg::iTunesNotStarted();
  const testsupport::ShownDialog& shown = dialogs.Shown().last();
  EXPECT_EQ(shown.title, U("Fake Playerが起動していません"));
  EXPECT_EQ(shown.explanation, U("Fake Playerを起動しますか？"));
  EXPECT_EQ(shown.captions, QStringList({U("起動する"), U("キャンセル")}));

  // Launching without a session bus (its address leads nowhere) says why nothing can start, once the box
  // that asked has gone.
  const QString noBus = QStringLiteral("qv-no-session-bus");
  // No socket exists at this path, so the connection fails at once. The program is made to use it
  // in place of its normal bus.
  platform::UseSessionBus(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), noBus));
  // Two boxes are queued: the question, answered with the launch, and the failure that follows
  // from it.
  dialogs.Expect(U("起動していません"), U("起動する")).Expect(U("Fake Playerと連携できません。"));
  modMsg::iTunesNotStarted();
  // The second box may come only after the call has returned, so events are processed until the
  // script has no box left, for ten seconds at most.
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs.Pending() == 0; }, 10000));
  // The program goes back to its default bus first. Only then is the named connection dropped, so
  // that it is not left using a closed one.
  platform::UseDefaultSessionBus();
  QDBusConnection::disconnectFromBus(noBus);
}

TEST_F(MsgTest, ScriptInstallerQuestionOffersWhatFitsTheInstallation) {
  using R = modMsg::iTunesScriptsInstallerResponse;
  const QString folder = QStringLiteral("/home/u/.local/share/Quavero/scripts");
  dialogs.Expect(U("Music Scriptsのインストール"), U("インストール"));
  EXPECT_EQ(modMsg::iTunesScriptsInstallerConfirmation(false, folder), R::Install);
  // A copy, so it stays valid when later boxes are added to the list.
  const testsupport::ShownDialog fresh = dialogs.Shown().last();
  EXPECT_EQ(fresh.title, QString());
  EXPECT_EQ(fresh.captions, QStringList({U("インストール"), U("キャンセル")}));
  EXPECT_EQ(fresh.explanation,
            U("Music Scriptsをインストールすることで、MusicとQuaveroをより便利に活用することができます。たとえば、"
              "MusicからQuaveroを起動したり、歌詞を全文検索したりすることが可能になります。\n\nインストール先: ") +
                folder);
  // The same question refused: without an installation only Install and Cancel can come back.
  dialogs.Expect(U("Music Scripts"), U("キャンセル"));
  EXPECT_EQ(modMsg::iTunesScriptsInstallerConfirmation(false, folder), R::Cancel);

  // With an installation there are three answers, and each caption must lead to its own response.
  const std::pair<const char*, R> answers[] = {
      {"再インストール", R::Reinstall}, {"アンインストール", R::Uninstall}, {"キャンセル", R::Cancel}};
  for (const auto& [caption, response] : answers) {
    dialogs.Expect(U("Music Scripts"), U(caption));
    EXPECT_EQ(modMsg::iTunesScriptsInstallerConfirmation(true, folder), response);
  }
  // The last box of the loop serves for the text checks, since captions and explanation do not
  // depend on the answer given.
  const testsupport::ShownDialog installed = dialogs.Shown().last();
  EXPECT_EQ(installed.captions, QStringList({U("再インストール"), U("アンインストール"), U("キャンセル")}));
  EXPECT_EQ(installed.defaultCaption, U("再インストール"));
  EXPECT_TRUE(installed.explanation.contains(
      U("可能になります。\n\nMusic Scriptsは既にインストールされています。古いバージョンから")));
  EXPECT_TRUE(installed.explanation.endsWith(
      U("Music Scripts を取り除く場合は、“アンインストール”を選択してください。\n\nインストール先: ") + folder));

  // An empty target folder is refused with an exception. No box is queued for this call, because
  // none should appear.
  EXPECT_THROW(modMsg::iTunesScriptsInstallerConfirmation(false, QString()), std::invalid_argument);
}

#include "modMsgTest.moc"
