// The interface in the user's language. The Japanese table leaves no caption of the menu bars, the
// toolbar, the contextual menus, the box titles or the search hints at its English default; English and
// C keep every default; each menu name that a Japanese text of the program quotes is found in the
// Japanese menus; Qt's own buttons speak the same language. Pictures of the main and search windows'
// menus in Japanese go to test-output/l10n.
//
// The windows of this program are built under the Japanese table, as the program builds them after
// start-up has installed it on a Japanese desktop.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include "app/App.h"
#include "app/Translations.h"
#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/TogglePushButton.h"
#include "controls/modTextEdit.h"
#include "player/modiTunes.h"
#include "support/DialogScript.h"
#include "support/QtWarnings.h"
#include "support/ServiceSettingsOverride.h"
#include "ui/menus/QVMenu.h"
#include "ui/menus/mainToolbarTemplate.h"
#include "ui/menus/modContextualMenu.h"
#include "ui/prefs/winPrefs.h"
#include "ui/search/SearchWindowFixture.h"
#include "ui/welcome/winFirstRun_pages.h"

namespace searchwindowtest {
namespace {

// Bars built anew by the program's own builders, so that each language gets bars of its own.
class FreshMainBar : public QVMenu {
 public:
  FreshMainBar() {
    FileMenu();
    EditMenu();
    LyricsMenu();
    LinkMenu();
    SearchMenu();
    iTunesMenu();
    HelpMenu();
  }
};

class FreshRestrictedBar : public QVKioskMenu {
 public:
  FreshRestrictedBar() = default;
};

struct Caption {
  QString where;  // bar or menu, item name and index
  QString text;
};

// Items whose captions are fixed texts of their builders, the same in every language: the sites and
// group headings of the Links and Search menus, and the column items that take the list's headings.
bool FixedText(const QString& name) {
  return name == u"LinkMenuGo" || name == u"SearchSelection" || name.startsWith(u"LinkDescription") ||
         name.startsWith(u"SearchDescription") || name == u"ToggleVisibleColumn";
}

void AddMenu(QList<Caption>& out, const QString& where, const QList<QAction*>& items) {
  for (QAction* a : items) {
    if (a->isSeparator()) continue;
    const QString index = a->data().isValid() ? QStringLiteral("#") + a->data().toString() : QString();
    out.append({where + u' ' + a->objectName() + index, a->text()});
  }
}

// Every localised caption as the program builds it in the language now installed.
QList<Caption> BuildCaptions(ResultBox* list) {
  QList<Caption> out;
  {
    FreshMainBar bar;
    AddMenu(out, QStringLiteral("main bar"), bar.Items());
    // The enabling step retitles the player menu for the Music player.
    const QPointer<QMenuBar> saved = App::MenuBar;
    std::unique_ptr<QMenuBar> shown(bar.NewBar());
    App::MenuBar = shown.get();
    App::Event_EnableMenuItems();
    App::MenuBar = saved;
    AddMenu(out, QStringLiteral("main bar retitled"),
            {bar.Item(QStringLiteral("iTunesMenu")), bar.Item(QStringLiteral("iTunesScripts"))});
  }
  {
    FreshRestrictedBar bar;
    AddMenu(out, QStringLiteral("restricted bar"), bar.Items());
  }
  {
    mainToolbarTemplate toolbar;
    AddMenu(out, QStringLiteral("toolbar"), toolbar.actions());
  }
  for (const Qt::KeyboardModifiers keys : {Qt::NoModifier, Qt::ShiftModifier}) {
    platform::SetModifierSource([keys] { return keys; });
    QMenu rows;
    modContextualMenu::CreateBaseForResultsList(&rows, list);
    AddMenu(out, QStringLiteral("row menu"), rows.actions());
  }
  platform::SetModifierSource(nullptr);
  QMenu heading;
  modContextualMenu::CreateBaseForResultsListHeading(&heading, list);
  AddMenu(out, QStringLiteral("header menu"), heading.actions());
  QLineEdit field;
  QMenu edit;
  modTextEdit::HandleConstructContextualMenu(&field, &edit);
  AddMenu(out, QStringLiteral("text menu"), edit.actions());
  {
    testsupport::DialogScript boxes;
    boxes.Expect(QStringLiteral("e")).Expect(QStringLiteral("n")).Expect(QStringLiteral("r"));
    modMsg::SimpleError(QStringLiteral("e"));
    modMsg::SimpleNotification(QStringLiteral("n"));
    modMsg::RetryConfirmation(QStringLiteral("r"), QString());
    for (const testsupport::ShownDialog& box : boxes.Shown())
      out.append({QStringLiteral("box ") + box.message, box.title});
  }
  out.append({QStringLiteral("search hint 1"), winSearch::InitialMessage1()});
  out.append({QStringLiteral("search hint 2"), winSearch::InitialMessage2()});
  return out;
}

// The access key of a caption ("&File": F), or 0.
QChar AccessKey(const QString& caption) {
  const qsizetype at = caption.indexOf(u'&');
  return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toUpper() : QChar();
}

// A caption as a text quoting it names it: without its access key ("(&H)" or "&") and its ellipsis.
QString Named(QString caption) {
  static const QRegularExpression key(QStringLiteral("\\(&.\\)"));
  caption.remove(key).remove(u'&');
  for (const QString& tail : {QStringLiteral("..."), QStringLiteral("…")})
    if (caption.endsWith(tail)) caption.chop(tail.size());
  return caption.trimmed();
}

struct TableEntry {
  QString context, source, comment, translation;
};

// The entries of the Japanese table as they stand in the repository.
QList<TableEntry> JapaneseTable() {
  QFile file(QStringLiteral(QV_SOURCE_DIR "/src/resources/translations/quavero_ja.ts"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  QList<TableEntry> entries;
  QString context;
  TableEntry entry;
  while (!xml.atEnd()) {
    xml.readNext();
    const auto name = xml.name();
    if (xml.isEndElement()) {
      if (name == u"message") entries.append(entry);
      continue;
    }
    if (!xml.isStartElement()) continue;
    if (name == u"message")
      entry = {context, {}, {}, {}};
    else if (name == u"name")
      context = xml.readElementText();
    else if (name == u"source")
      entry.source = xml.readElementText();
    else if (name == u"comment")
      entry.comment = xml.readElementText();
    else if (name == u"translation")
      entry.translation = xml.readElementText();
  }
  return xml.hasError() ? QList<TableEntry>() : entries;
}

QString Translate(const TableEntry& e) {
  const QByteArray context = e.context.toUtf8(), source = e.source.toUtf8(), comment = e.comment.toUtf8();
  return QCoreApplication::translate(context.constData(), source.constData(),
                                     e.comment.isEmpty() ? nullptr : comment.constData());
}

class LocalisationTest : public SearchWindowTest {
 protected:
  // As start-up does on a Japanese desktop, before any window or menu is built.
  static void SetUpTestSuite() { ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja")); }
  static void TearDownTestSuite() { Translations::Remove(); }
  void SetUp() override {
    SearchWindowTest::SetUp();
    if (App::MenuHandlers.isEmpty()) _ApplicationAddMenuHandlers();
  }
  void TearDown() override {
    SearchWindowTest::TearDown();
    // Each test leaves the Japanese table installed, as the next one expects.
    Translations::Install({QStringLiteral("ja-JP")});
  }
  void FillList() {
    for (const char* title : {"Rain", "Snow"})
      List()->AddResult(Hit(QString::fromLatin1(title), QStringLiteral("Sora"), 3), true);
    List()->setCurrentIndex(List()->model()->index(0, 0));
  }
};

TEST_F(LocalisationTest, JapaneseLeavesNoCaptionAtItsEnglishDefault) {
  FillList();
  Translations::Remove();
  const QList<Caption> english = BuildCaptions(List());
  ASSERT_EQ(Translations::Install({QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  const QList<Caption> japanese = BuildCaptions(List());
  ASSERT_EQ(japanese.size(), english.size());
  qsizetype translated = 0;
  for (qsizetype i = 0; i < english.size(); ++i) {
    const Caption& en = english.at(i);
    const Caption& ja = japanese.at(i);
    SCOPED_TRACE(en.where.toStdString() + " \"" + en.text.toStdString() + "\" / \"" + ja.text.toStdString() + "\"");
    ASSERT_EQ(ja.where, en.where);
    if (FixedText(en.where.section(u' ', -1).section(u'#', 0, 0))) {
      EXPECT_EQ(ja.text, en.text);
      continue;
    }
    ++translated;
    EXPECT_NE(ja.text, en.text);
    EXPECT_FALSE(ja.text.trimmed().isEmpty());
    // A title or item keeps its access key's letter, in the form "(&F)" after the Japanese words. The
    // player menu is retitled "&Music" as soon as the menus are first brought up to date, so its
    // first title takes M as well: the key does not change under the user.
    const QChar key = en.text == u"&iTunes" ? QChar(u'M') : AccessKey(en.text);
    if (key.isNull())
      EXPECT_FALSE(ja.text.contains(u'&'));
    else
      EXPECT_TRUE(ja.text.contains(QStringLiteral("(&") + key + u')'));
  }
  // The main bar's 41 captions and the Music retitle, the restricted bar, toolbar, menus, boxes, hints.
  EXPECT_GE(translated, 76);
  // The windows built under the table show it: the search window's hint strip.
  EXPECT_EQ(window->ResultCount()->Text(), winSearch::InitialMessage1());
  EXPECT_NE(window->ResultCount()->Text(),
            QStringLiteral("Type what you want and hit Return key to start searching lyrics"));
}

TEST_F(LocalisationTest, TheScriptsDialogsNameTheScriptsAsThePlayerMenuDoes) {
  // The folder among the resources keeps its fixed name; the words the user reads follow the menu.
  EXPECT_EQ(modiTunes::ScriptsProductName(), QStringLiteral("Music Scripts"));
  testsupport::DialogScript dialogs;
  dialogs.Expect(QString::fromUtf8("プレーヤー用スクリプトのインストール"), QString::fromUtf8("キャンセル"));
  modMsg::iTunesScriptsInstallerConfirmation(false, QStringLiteral("/tmp/scripts/Quavero"));
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_FALSE(dialogs.Shown().at(0).Text().contains(QStringLiteral("Music Scripts")));
}

TEST_F(LocalisationTest, EnglishAndCKeepEveryDefault) {
  const QList<TableEntry> table = JapaneseTable();
  ASSERT_GE(table.size(), 80);
  FillList();
  Translations::Remove();
  const QList<Caption> defaults = BuildCaptions(List());
  // English first, or nothing but C: the defaults stay, and no later language wins.
  for (const QStringList& languages :
       {QStringList{QStringLiteral("en-US")}, QStringList{QStringLiteral("en-GB"), QStringLiteral("ja-JP")},
        QStringList{QStringLiteral("C")}, QStringList{}}) {
    SCOPED_TRACE(languages.join(u',').toStdString());
    EXPECT_EQ(Translations::Install(languages), QString());
    for (const TableEntry& e : table) EXPECT_EQ(Translate(e), e.source) << e.context.toStdString();
    const QList<Caption> built = BuildCaptions(List());
    ASSERT_EQ(built.size(), defaults.size());
    for (qsizetype i = 0; i < built.size(); ++i)
      EXPECT_EQ(built.at(i).text, defaults.at(i).text) << built.at(i).where.toStdString();
  }
  // The defaults themselves, as the program gives them.
  const auto caption = [&](const QString& where) {
    for (const Caption& c : defaults)
      if (c.where == where) return c.text;
    return QString();
  };
  EXPECT_EQ(caption(QStringLiteral("main bar FileMenu")), QStringLiteral("&File"));
  EXPECT_EQ(caption(QStringLiteral("main bar retitled iTunesScripts")), QString::fromUtf8("Install Music Scripts…"));
  EXPECT_EQ(caption(QStringLiteral("toolbar iTunes")), QStringLiteral("Apply"));
  EXPECT_EQ(caption(QStringLiteral("row menu Download")), QStringLiteral("Download"));
  EXPECT_EQ(caption(QStringLiteral("box e")), QStringLiteral("Error"));
  EXPECT_EQ(caption(QStringLiteral("box r")), QStringLiteral("Retry Confirmation"));
  EXPECT_EQ(caption(QStringLiteral("search hint 2")), QStringLiteral("Hit Esc key to cancel the search"));

  // A language after one without a table is still the user's choice; every entry of the table is in it.
  EXPECT_EQ(Translations::Install({QStringLiteral("de-DE"), QStringLiteral("ja-JP")}), QStringLiteral("ja"));
  for (const TableEntry& e : table) {
    EXPECT_FALSE(e.translation.isEmpty()) << e.source.toStdString();
    EXPECT_EQ(Translate(e), e.translation) << e.context.toStdString() << " " << e.source.toStdString();
  }
}

TEST_F(LocalisationTest, EveryMenuNameAJapaneseTextQuotesIsInTheJapaneseMenus) {
  // The menus as the windows carry them, after the enabling step has run as a menu opens.
  QVMenu::instance()->EnableItems(main);
  QHash<QString, QStringList> itemsOf;  // menu title -> item names
  QStringList everything;
  const auto collect = [&](const QList<QMenu*>& menus) {
    for (QMenu* menu : menus) {
      const QString title = Named(menu->menuAction()->text());
      everything << title;
      const std::function<void(QMenu*)> walk = [&](QMenu* m) {
        for (QAction* a : m->actions()) {
          if (a->isSeparator()) continue;
          itemsOf[title] << Named(a->text());
          everything << Named(a->text());
          if (a->menu()) walk(a->menu());
        }
      };
      walk(menu);
    }
  };
  collect(QVMenu::instance()->Menus());
  collect(QVKioskMenu::instance()->Menus());

  // The program's Japanese texts, help pages included, as written in its sources.
  QStringList texts;
  QDirIterator files(QStringLiteral(QV_SOURCE_DIR "/src"),
                     {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.html")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile f(files.next());
    if (f.open(QIODevice::ReadOnly)) texts << QString::fromUtf8(f.readAll());
  }
  ASSERT_FALSE(texts.isEmpty());
  // “X”メニュー names a menu or an item; “X”メニューの“Y” and “X”メニューから“Y” name item Y of menu X.
  static const QRegularExpression named(QString::fromUtf8("“([^”\"]+)”\\s*メニュー(?:(?:の|から)\\s*“([^”\"]+)”)?"));
  QStringList quoted;
  for (const QString& text : texts) {
    for (auto m = named.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      const QString menu = match.captured(1);
      quoted << menu;
      EXPECT_TRUE(everything.contains(menu)) << menu.toStdString();
      if (match.captured(2).isEmpty()) continue;
      quoted << match.captured(2);
      EXPECT_TRUE(itemsOf.value(menu).contains(match.captured(2)))
          << menu.toStdString() << " > " << match.captured(2).toStdString();
    }
  }
  // The quotes the tutorial, the report question and the help pages are known to make, so that the
  // search above cannot pass by finding nothing; the help names the scripts item without “メニュー”.
  for (const char* name : {"ヘルプ", "Quaveroヘルプ", "サポート", "検索"})
    EXPECT_TRUE(quoted.contains(QString::fromUtf8(name))) << name;
  EXPECT_TRUE(everything.contains(QString::fromUtf8("プレーヤー用スクリプトをインストール")));
  EXPECT_TRUE(itemsOf.value(QString::fromUtf8("ヘルプ")).contains(QString::fromUtf8("サポート")));
}

TEST_F(LocalisationTest, EveryCaptionAHelpPageQuotesIsShownByTheProgram) {
  // What the program shows in Japanese: its menus, toolbar and contextual menus, and the buttons, boxes,
  // pop-up menus and tabs of the main, search and preferences windows.
  FillList();
  QSet<QString> shown;
  for (const Caption& c : BuildCaptions(List())) shown << Named(c.text);
  winPrefs* prefs = winPrefs::instance();
  for (QWidget* w : {static_cast<QWidget*>(main), static_cast<QWidget*>(window), static_cast<QWidget*>(prefs)}) {
    for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) shown << Named(b->text());
    for (QComboBox* box : w->findChildren<QComboBox*>())
      for (int i = 0; i < box->count(); ++i) shown << Named(box->itemText(i));
  }
  for (qint64 i = 0; i < 9; ++i) shown << prefs->PrefsTab()->Caption(i);
  delete prefs;

  static const QRegularExpression quote(QString::fromUtf8("“([^”]+)”"));
  QDirIterator pages(QStringLiteral(QV_SOURCE_DIR "/src/resources/help"), {QStringLiteral("*.html")}, QDir::Files);
  qsizetype checked = 0;
  while (pages.hasNext()) {
    QFile page(pages.next());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (auto m = quote.globalMatch(text); m.hasNext(); ++checked) {
      const QString caption = m.next().captured(1);
      EXPECT_TRUE(shown.contains(caption) || shown.contains(Named(caption)))
          << page.fileName().toStdString() << ": " << caption.toStdString();
    }
    // Ranks are a star and letters, not a number of stars.
    EXPECT_FALSE(text.contains(QString::fromUtf8("★の数"))) << page.fileName().toStdString();
  }
  EXPECT_GT(checked, 0);
}

// What the help pages and the tutorial say a control does, it does: the cooperation button by its
// caption, each rank filter with the ranks it leaves, the launch key a PC has, the password on a
// desktop without a keyring, and the Support item's page only where one is configured.
TEST_F(LocalisationTest, WhatTheHelpPagesSayTheProgramDoes) {
  const auto page = [](const char* name) {
    QFile file(QStringLiteral(QV_SOURCE_DIR "/src/resources/help/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
  };
  // The cooperation button, named by the caption it shows.
  const QString player = page("player.html");
  EXPECT_TRUE(player.contains(U("“") + window->iTunesSyncButton()->Caption() + U("”ボタン")))
      << window->iTunesSyncButton()->Caption().toStdString();
  // A kill or a power cut can leave a track half written, and a quit waits for a write in place.
  EXPECT_FALSE(player.contains(U("電源が切れたりしても曲のファイルは壊れず")));
  EXPECT_FALSE(player.contains(U("書き込みを待つことはありません")));

  // Each rank filter: the page's sentence, and the ranks the list then shows (★ is 5, A 4 ... E 0).
  const QString search = page("search-window.html");
  for (qint64 rank = 0; rank <= 5; ++rank)
    List()->AddResult(Hit(QStringLiteral("Rain %1").arg(rank), QStringLiteral("Sora"), rank), true);
  const struct {
    const char* choice;
    const char* says;
    QList<qint64> shows;
  } filters[] = {
      {"フィルタ オフ", "“フィルタ オフ”ですべての曲に戻ります", {5, 4, 3, 2, 1, 0}},
      {"フィルタ A", "“フィルタ A”は★の曲だけ", {5}},
      {"フィルタ B", "“フィルタ B”は★とAの曲", {5, 4}},
      {"フィルタ C", "“フィルタ C”は★からBまで", {5, 4, 3}},
      {"フィルタ D", "“フィルタ D”は★からCまで", {5, 4, 3, 2}},
      {"フィルタ E", "“フィルタ E”は★からDまで", {5, 4, 3, 2, 1}},
  };
  for (const auto& f : filters) {
    SCOPED_TRACE(f.choice);
    EXPECT_TRUE(search.contains(U(f.says)));
    const int index = window->FilterSelect()->findText(U(f.choice));
    ASSERT_GE(index, 0);
    window->FilterSelect()->setCurrentIndex(index);
    QList<qint64> ranks;
    for (const LyricsSearchResultRef& hit : List()->ShownHits()) ranks << hit->Rank;
    std::sort(ranks.rbegin(), ranks.rend());
    EXPECT_EQ(ranks, f.shows);
  }
  window->FilterSelect()->setCurrentIndex(0);

  // A PC has no Option key; the password is said to last until quit where no keyring keeps it.
  const QString preferences = page("preferences.html");
  EXPECT_FALSE(preferences.contains(QStringLiteral("Option")));
  EXPECT_TRUE(preferences.contains(U("Altキーを押しながら")));
  EXPECT_TRUE(
      preferences.contains(U("キーリングのないデスクトップでは、パスワードはQuaveroを終了するまでしか保持されず")));
  for (const QString& text : {page("player.html"), search, preferences, page("main-window.html")})
    EXPECT_FALSE(text.contains(QStringLiteral("Option/")));

  // The tutorial promises questions and a forum under Support only where Support has a page.
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured);
    testsupport::ServiceSettingsOverride settings(configured ? "[maker]\nredirect_host=go.example.test\n"
                                                             : "[maker]\n");
    QString texts;
    for (const TutorialPage& p : TutorialPages(QStringLiteral("Music"))) texts += p.text;
    EXPECT_EQ(texts.contains(U("サポートフォーラムをご用意しています")), configured);
  }
}

// The Japanese table holds what the code asks it for and nothing else: no entry is left behind by
// code that moved to another unit (its context) or changed its words, and every English text the code
// hands to the table has its Japanese.
TEST(JapaneseTableTest, HoldsWhatTheCodeAsksForAndNothingElse) {
  // From the sources: the texts each context is asked for (literals in a call of the table, in a unit's
  // own wrapper around it, in a window's tr) and the literals of the files that name each context. A
  // literal continued on the next line is one text.
  QHash<QString, QSet<QString>> asked, written;
  static const QRegularExpression joined(QStringLiteral("\"\\s*\\n\\s*\""));
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
  static const QRegularExpression call(
      QStringLiteral("(?:translate|QT_TRANSLATE_NOOP)\\(\\s*\"([^\"]+)\"\\s*,\\s*\"((?:[^\"\\\\]|\\\\.)*)\""));
  static const QRegularExpression wrapper(QStringLiteral(
      "QString (\\w+)\\(const char\\* (\\w+)[^)]*\\) \\{\\s*return QCoreApplication::translate\\(\"([^\"]+)\", \\2"));
  const auto unescaped = [](QString text) {
    return text.replace(QStringLiteral("\\n"), QStringLiteral("\n"))
        .replace(QStringLiteral("\\\""), QStringLiteral("\""));
  };
  QDirIterator files(QStringLiteral(QV_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                     QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile f(files.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll()).replace(joined, QString());
    // (how a text is asked for in this file, its context)
    QList<std::pair<QString, QString>> asks;
    for (auto m = call.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      asked[match.captured(1)] << unescaped(match.captured(2));
      asks.append({QString(), match.captured(1)});
    }
    for (auto m = wrapper.globalMatch(text); m.hasNext();) {
      const auto match = m.next();
      asks.append({match.captured(1), match.captured(3)});
    }
    // A window's tr speaks for its class, whose files are named after it.
    if (text.contains(QStringLiteral(" tr(\"")))
      asks.append({QStringLiteral("tr"), QFileInfo(f.fileName()).baseName().section(u'_', 0, 0)});
    for (const auto& [function, context] : asks) {
      for (auto m = literal.globalMatch(text); m.hasNext();) written[context] << unescaped(m.next().captured(1));
      if (function.isEmpty()) continue;
      const QRegularExpression asking(QStringLiteral("\\b") + function +
                                      QStringLiteral("\\(\"((?:[^\"\\\\]|\\\\.)*)\""));
      for (auto m = asking.globalMatch(text); m.hasNext();) asked[context] << unescaped(m.next().captured(1));
    }
  }
  ASSERT_FALSE(asked.isEmpty());

  const QList<TableEntry> table = JapaneseTable();
  ASSERT_FALSE(table.isEmpty());
  QHash<QString, QSet<QString>> held;
  for (const TableEntry& e : table) {
    held[e.context] << e.source;
    EXPECT_TRUE(written.value(e.context).contains(e.source))
        << "the table holds what no code asks for: " << e.context.toStdString() << " / " << e.source.toStdString();
  }
  // Texts already in Japanese need no entry.
  static const QRegularExpression japanese(
      QStringLiteral("[\\x{3000}-\\x{30FF}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
  for (auto it = asked.cbegin(); it != asked.cend(); ++it)
    for (const QString& source : it.value())
      if (!source.contains(japanese)) {
        EXPECT_TRUE(held.value(it.key()).contains(source))
            << "no Japanese for what the code asks: " << it.key().toStdString() << " / " << source.toStdString();
      }
}

TEST_F(LocalisationTest, QtsOwnButtonsAndDialogsSpeakTheSameLanguage) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), QString::fromUtf8("キャンセル"));
  EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QString::fromUtf8("印刷"));
  EXPECT_NE(QCoreApplication::translate("QPageSetupWidget", "Paper"), QStringLiteral("Paper"));
  Translations::Install({QStringLiteral("en-US")});
  QDialogButtonBox english(QDialogButtonBox::Cancel);
  EXPECT_EQ(english.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
}

// --- pictures ---

QString OutputFolder() {
  const QString folder = qEnvironmentVariable("QV_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/test-output")) +
                         QStringLiteral("/l10n");
  QDir().mkpath(folder);
  return folder;
}

void Keep(QWidget* w, const QString& name) {
  EXPECT_TRUE(w->grab().save(OutputFolder() + u'/' + name + QStringLiteral(".png"))) << name.toStdString();
}

void Front(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  QCoreApplication::processEvents();
}

// The window, then each menu of its bar opened from the bar, as a user opens it.
void KeepBarAndMenus(QMainWindow* w, const QString& prefix) {
  Front(w);
  Keep(w, prefix + QStringLiteral("-window"));
  auto* bar = qobject_cast<QMenuBar*>(w->menuWidget());
  ASSERT_TRUE(bar);
  for (QAction* title : bar->actions()) {
    if (!title->isVisible()) continue;
    // Every title shows in the bar itself, none behind the overflow button.
    const QRect place = bar->actionGeometry(title);
    EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place)) << title->objectName().toStdString();
    bar->setActiveAction(title);
    QCoreApplication::processEvents();
    auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(open) << title->objectName().toStdString();
    Keep(open, prefix + u'-' + title->objectName());
    for (QAction* item : open->actions()) {
      if (!item->menu()) continue;
      item->menu()->popup(open->geometry().topRight());
      QCoreApplication::processEvents();
      Keep(item->menu(), prefix + u'-' + item->objectName());
      item->menu()->hide();
    }
    open->hide();
    QCoreApplication::processEvents();
  }
}

// The menu that the keys opened, closed again; none when no menu opened.
QString OpenedMenu() {
  QCoreApplication::processEvents();
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!open || !open->isVisible()) return QString();
  const QString name = open->objectName();
  open->hide();
  QCoreApplication::processEvents();
  return name;
}

void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w, key, modifiers);
}

TEST_F(LocalisationTest, MenuTitlesShowTheirKeysAndOpenFromTheKeyboard) {
  // Every title carries its key in brackets and shows in the main window's bar at its default width,
  // which is the content's 400 px or, when the bar needs more, the bar's.
  QVMenu::instance()->EnableItems(main);
  Front(main);
  auto* bar = qobject_cast<QMenuBar*>(main->menuWidget());
  ASSERT_TRUE(bar);
  EXPECT_EQ(main->width(), std::max(400, bar->sizeHint().width()));
  EXPECT_LT(main->width(), 480);
  static const QRegularExpression key(QStringLiteral("\\(&[A-Z]\\)$"));
  for (QAction* title : bar->actions()) {
    SCOPED_TRACE(title->objectName().toStdString());
    EXPECT_TRUE(key.match(title->text()).hasMatch()) << title->text().toStdString();
    const QRect place = bar->actionGeometry(title);
    EXPECT_TRUE(!place.isEmpty() && bar->rect().contains(place));
  }
  auto* overflow = bar->findChild<QWidget*>(QStringLiteral("qt_menubar_ext_button"));
  EXPECT_TRUE(!overflow || !overflow->isVisible());

  // Alt with a title's letter opens that menu, F10 the first one.
  Press(main, Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("FileMenu"));
  Press(main, Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("HelpMenu"));
  Press(main, Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("iTunesMenu"));
  Press(main, Qt::Key_F10);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("FileMenu"));

  // In the search window the keys open the menus and type nothing into the focused title field.
  Front(window);
  window->FieldTitle()->setFocus();
  window->FieldTitle()->setText(QStringLiteral("Sora"));
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), window->FieldTitle());
  QTest::keyClick(window->FieldTitle(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("FileMenu"));
  QTest::keyClick(window->FieldTitle(), Qt::Key_F10);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("FileMenu"));
  QTest::keyClick(window->FieldTitle(), Qt::Key_S, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("SearchMenu"));
  // A letter no title takes opens nothing and is still no text.
  QTest::keyClick(window->FieldTitle(), Qt::Key_Q, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QString());
  EXPECT_EQ(window->FieldTitle()->text(), QStringLiteral("Sora"));

  // The restricted bar of the windows shown before start-up has ended takes the same keys.
  QMainWindow early;
  early.resize(400, 120);
  QVKioskMenu::InstallOn(&early);
  Front(&early);
  Press(&early, Qt::Key_H, Qt::AltModifier);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("HelpMenu"));
  Press(&early, Qt::Key_F10);
  EXPECT_EQ(OpenedMenu(), QStringLiteral("FileMenu"));
}

// The Edit menu opened with Alt+E serves the field that had the focus before the bar took it: its
// items are enabled as that field allows, and a copy chosen from the keyboard copies its selection.
TEST_F(LocalisationTest, TheEditMenuOpenedFromTheKeyboardFollowsTheFocusedField) {
  Front(window);
  window->FieldTitle()->setFocus();
  window->FieldTitle()->setText(U("夜空のムコウ"));
  window->FieldTitle()->selectAll();
  QCoreApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), window->FieldTitle());
  QApplication::clipboard()->clear();
  QTest::keyClick(window->FieldTitle(), Qt::Key_E, Qt::AltModifier);
  QCoreApplication::processEvents();
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(open && open->isVisible());
  EXPECT_EQ(open->objectName(), QStringLiteral("EditMenu"));
  QHash<QString, QAction*> items;
  for (QAction* a : open->actions()) items.insert(a->objectName(), a);
  for (const char* name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
    EXPECT_TRUE(items.value(QString::fromLatin1(name)) && items.value(QString::fromLatin1(name))->isEnabled()) << name;
  open->setActiveAction(items.value(QStringLiteral("EditCopy")));
  QTest::keyClick(open, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::clipboard()->text(), U("夜空のムコウ"));
  EXPECT_EQ(QApplication::focusWidget(), window->FieldTitle());

  // Without a selection only what the field can do without one stays on.
  window->FieldTitle()->deselect();
  QTest::keyClick(window->FieldTitle(), Qt::Key_E, Qt::AltModifier);
  QCoreApplication::processEvents();
  open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(open);
  for (QAction* a : open->actions()) items.insert(a->objectName(), a);
  EXPECT_FALSE(items.value(QStringLiteral("EditCopy"))->isEnabled());
  EXPECT_TRUE(items.value(QStringLiteral("EditPaste"))->isEnabled());
  open->hide();
  QCoreApplication::processEvents();
}

// The window with its first menu open under the title, as the user sees it.
void KeepWindowWithFirstMenu(QMainWindow* w, const QString& name) {
  Front(w);
  auto* bar = qobject_cast<QMenuBar*>(w->menuWidget());
  ASSERT_TRUE(bar && !bar->actions().isEmpty());
  QAction* title = bar->actions().first();
  const QPixmap window = w->grab();
  bar->setActiveAction(title);
  QCoreApplication::processEvents();
  auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_TRUE(open);
  const QPoint at = bar->mapTo(w, bar->actionGeometry(title).bottomLeft());
  QPixmap picture(std::max(window.width(), at.x() + open->width()), std::max(window.height(), at.y() + open->height()));
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawPixmap(0, 0, window);
  painter.drawPixmap(bar->mapTo(w, QPoint(0, 0)), bar->grab());
  painter.drawPixmap(at, open->grab());
  painter.end();
  EXPECT_TRUE(picture.save(OutputFolder() + u'/' + name + QStringLiteral(".png")));
  open->hide();
  QCoreApplication::processEvents();
}

TEST_F(LocalisationTest, PicturesOfTheMenusInJapanese) {
  modPrefs::search_useUtamap = true;
  modPrefs::search_useUtanet = true;
  modPrefs::PostProcess();
  KeepBarAndMenus(main, QStringLiteral("main"));
  KeepBarAndMenus(window, QStringLiteral("search"));
  KeepWindowWithFirstMenu(main, QStringLiteral("main-with-file-menu"));
  FillList();
  QMenu rows;
  modContextualMenu::CreateBaseForResultsList(&rows, List());
  QMenu heading;
  modContextualMenu::CreateBaseForResultsListHeading(&heading, List());
  QLineEdit field;
  QMenu edit;
  modTextEdit::HandleConstructContextualMenu(&field, &edit);
  for (auto [menu, name] : {std::pair{&rows, "rows"}, std::pair{&heading, "header"}, std::pair{&edit, "text"}}) {
    menu->popup(window->geometry().center());
    QCoreApplication::processEvents();
    Keep(menu, QStringLiteral("contextual-") + QString::fromLatin1(name));
    menu->hide();
  }
  QMainWindow early;
  early.resize(400, 120);
  QVKioskMenu::InstallOn(&early);
  KeepBarAndMenus(&early, QStringLiteral("restricted"));

  // Qt's own dialogs, as the program opens them (not the desktop's), follow the same language.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  // Built by hand here, Qt's page set-up dialog says that it serves no native printer; the program's own
  // opening keeps that off the terminal.
  testsupport::ExpectedWarning noNativePrinter(
      QStringLiteral("QPageSetupDialog: Cannot be used on non-native printers"));
  QPageSetupDialog pageSetup(&printer);
  QPrintDialog print(&printer);
  QColorDialog colour;
  colour.setOption(QColorDialog::DontUseNativeDialog);
  QFileDialog file;
  file.setOption(QFileDialog::DontUseNativeDialog);
  for (auto [dialog, name] : {std::pair<QDialog*, const char*>{&pageSetup, "qt-page-setup"},
                              {&print, "qt-print"},
                              {&colour, "qt-colour"},
                              {&file, "qt-file"}}) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    Keep(dialog, QString::fromLatin1(name));
    dialog->hide();
  }
}

}  // namespace
}  // namespace searchwindowtest
