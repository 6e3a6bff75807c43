/*
 * Checks how the static preferences become text and come back. Saving turns them into lines of
 * key, tab and value, and loading hands a file's lines to a parser that changes only the keys it
 * finds, so tests reset the defaults or clear a value before reading it back. The proxy password
 * takes a path of its own: it goes to a credential store, its line in the file is left empty, and
 * it is fetched at load or at first need. The remaining tests cover which file is chosen, how a
 * missing one is made and what the user is asked when reading or writing fails.
 */
#include <QDir>
#include <QFileInfo>
#include <functional>

#include "net/ChildEnvironment.h"
#include "prefs/PrefsTestFixture.h"
#include "support/DialogScript.h"
#include "support/FileSizeLimit.h"
#include "support/Fixtures.h"

using namespace modPrefs;

namespace {
// Counts the lines with a tab, which are the stored values. Heading lines and the empty piece
// after the last line end have none.
qsizetype KeyLines(const QString& text) {
  qsizetype n = 0;
  for (const QString& line : text.split(QLatin1Char('\n')))
    if (line.contains(QLatin1Char('\t'))) ++n;
  return n;
}
}  // namespace

TEST_F(PrefsTest, EveryStoredValueRoundTripsByteExact) {
  // Every value differs from its default: negative numbers, flipped Booleans, Japanese text.
  const QByteArray changed = testsupport::ReadFixture(QStringLiteral("prefs/changed.quavero"));
  Write(Path(QStringLiteral("in.quavero")), changed);
  ASSERT_TRUE(LoadPrefs(Path(QStringLiteral("in.quavero"))));
  // Two values are checked directly, so that a load which quietly did nothing is told apart from a
  // fault in generating the text.
  EXPECT_EQ(view_fontColorR, -1027);
  EXPECT_EQ(GetPageSetup(), QByteArray("ABCD"));
  EXPECT_EQ(GeneratePrefsData().toUtf8(), changed);

  ASSERT_TRUE(SavePrefs(Path(QStringLiteral("out.quavero"))));
  EXPECT_EQ(Read(Path(QStringLiteral("out.quavero"))), changed);

  // The reset has to reach each stored value the fixture changed. One that it missed would show up
  // against the defaults file.
  ResetToStaticDefaults();
  EXPECT_EQ(GeneratePrefsData().toUtf8(), testsupport::ReadFixture(QStringLiteral("prefs/defaults.quavero")));
}

TEST_F(PrefsTest, HidingCredentialsLeavesOutOnlyTheThreeProxyLines) {
  connection_proxyHost = QStringLiteral("proxy.example");
  connection_proxyUsername = QStringLiteral("alice");
  const QString full = GeneratePrefsData();
  const QString hidden = GeneratePrefsData(true);
  // 105 stored values less host, user name and password leave 102.
  EXPECT_EQ(KeyLines(full), 105);
  EXPECT_EQ(KeyLines(hidden), 102);
  // The expected text is cut from the full one, so the order and content of all other lines are
  // compared too, not just their number.
  QString expected = full;
  for (const char* key :
       {"connection_proxyHost\tproxy.example\n", "connection_proxyUsername\talice\n", "connection_proxyPassword\t\n"})
    expected.remove(QString::fromLatin1(key));
  EXPECT_EQ(hidden, expected);
}

TEST_F(PrefsTest, TextWithTabsOrLineEndsIsStoredWithBlanks) {
  // A tab divides key from value and a line end closes the entry, so neither may stay inside a
  // value. Each character becomes one blank: the "\r\n" gives two, the tab and the last "\r" one
  // each.
  copy_format = QStringLiteral("[title]\t[artist]\r\n[lyrics]\r");
  // The page setup is Base64, where blanks would be foreign, so here the tab and line end are
  // dropped instead: "QU", "JD" and "RA==" join to "QUJDRA==".
  system_pageSetup = QStringLiteral("QU\tJD\nRA==");
  const QString text = GeneratePrefsData();
  EXPECT_TRUE(text.contains(QStringLiteral("\ncopy_format\t[title] [artist]  [lyrics] \n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nsystem_pageSetup\tQUJDRA==\n")));
}

TEST_F(PrefsTest, LinesAreReadByTheirOwnRules) {
  // A line to read, a step that first sets a value the line must change, and the test of the
  // result. The step is empty where the default already differs from the result.
  struct Case {
    const char* line;
    std::function<void()> before;
    std::function<bool()> holds;
  };
  // Keys match in any letter case. Only the word "true", in any case, is true; "1", "yes" and
  // nothing are false. Numbers lose their fraction towards zero, so 12.9 gives 12 and -7.9e1 gives
  // -79; text gives 0, and a number too large stops at the 64-bit maximum. A key without a tab has
  // an empty value, and anything after a second tab is ignored. The older view_toolbarNoIcons is
  // turned round into the icon kind, and x_isLatestVersion cannot be set from a file.
  const Case cases[] = {
      {"SYSTEM_FIRSTRUN\tTRUE", [] { system_firstRun = false; }, [] { return system_firstRun; }},
      {"system_firstRun\t1", [] {}, [] { return !system_firstRun; }},
      {"system_firstRun\tyes", [] {}, [] { return !system_firstRun; }},
      {"system_firstRun\t", [] {}, [] { return !system_firstRun; }},
      {"system_winMainX\t12.9", [] {}, [] { return system_winMainX == 12; }},
      {"system_winMainX\t-40", [] {}, [] { return system_winMainX == -40; }},
      {"system_winMainX\t-7.9e1", [] {}, [] { return system_winMainX == -79; }},
      {"system_winMainX\tabc", [] {}, [] { return system_winMainX == 0; }},
      {"system_winMainX\t99999999999999999999", [] {}, [] { return system_winMainX == INT64_MAX; }},
      {"copy_format", [] {}, [] { return copy_format.isEmpty(); }},
      {"system_firstRun", [] {}, [] { return !system_firstRun; }},
      {"system_winMainY", [] {}, [] { return system_winMainY == 0; }},
      {"copy_format\t[title]\textra", [] {}, [] { return copy_format == QLatin1String("[title]"); }},
      {"#copy_format\t[title]", [] {}, [] { return copy_format == QLatin1String("[original]"); }},
      {"view_toolbarNoIcons\tTrue", [] { view_toolbarIconKind = 1; }, [] { return view_toolbarIconKind == 0; }},
      {"view_toolbarNoIcons\tFalse", [] { view_toolbarIconKind = 0; }, [] { return view_toolbarIconKind == 1; }},
      {"x_isLatestVersion\tFalse", [] {}, [] { return x_isLatestVersion; }},
  };
  for (const Case& c : cases) {
    // Each row starts from the defaults, so no row can pass on what the one before it left.
    ResetToStaticDefaults();
    c.before();
    ProcessPrefsData(QString::fromUtf8(c.line));
    EXPECT_TRUE(c.holds()) << c.line;
  }
}

TEST_F(PrefsTest, UnknownKeysAreLoggedWithoutTheirValues) {
  // The value may be private, so only the key may reach the log. In the second line the leading
  // blank keeps it from counting as a comment, and the key is logged with that blank.
  ProcessPrefsData(QStringLiteral("foo\tbar-secret"));
  ProcessPrefsData(QStringLiteral(" #comment\tx"));
  EXPECT_EQ(App::DebugEventBuffer, QStringList({QStringLiteral("Error: Unknown preference key: foo"),
                                                QStringLiteral("Error: Unknown preference key:  #comment")}));
}

TEST_F(PrefsTest, DamagedFileKeepsDefaultsAndTheLaterLineWins) {
  // Line ends are mixed: "\r\n" and a bare "\r" both close a line. "many" is not a number and
  // gives 0, not the default, while the second save_format replaces the first.
  Write(Path(QStringLiteral("p.quavero")),
        "# header only\r\nsave_format\tfirst\r\nno tab at all\r\nsearch_maxPage\tmany\rsave_format\tsecond\r\n");
  // The file does not name this key, so 200 has to survive: loading does not reset what it does
  // not find.
  system_winMainX = 200;
  ASSERT_TRUE(LoadPrefs(Path(QStringLiteral("p.quavero"))));
  EXPECT_EQ(save_format, QStringLiteral("second"));
  EXPECT_EQ(search_maxPage, 0);
  EXPECT_EQ(system_winMainX, 200);
  EXPECT_TRUE(Logged(QStringLiteral("Unknown preference key: no tab at all")));
}

TEST_F(PrefsTest, OldFilesAreMigrated) {
  struct Case {
    const char* file;
    bool autoSelect;
  };
  // The stored False is overridden for version 2 and kept for version 3, so the step applies to
  // files older than 3.
  const Case cases[] = {
      {"system_version\t2\nsearch_autoSelectMaxRank\tFalse\n", true},
      {"system_version\t3\nsearch_autoSelectMaxRank\tFalse\n", false},
      {"search_autoSelectMaxRank\tFalse\n", false},  // no version line: the running version stays
  };
  for (const Case& c : cases) {
    ResetToStaticDefaults();
    // Runs after the reset and before the load, so that the running version is in place when a
    // file brings no version line.
    Initialize();
    Write(Path(QStringLiteral("old.quavero")), c.file);
    ASSERT_TRUE(LoadPrefs(Path(QStringLiteral("old.quavero"))));
    EXPECT_EQ(search_autoSelectMaxRank, c.autoSelect) << c.file;
  }
}

TEST_F(PrefsTest, ThePasswordLivesInTheCredentialStoreOnly) {
  connection_proxyPassword = QStringLiteral("hunter2");
  ASSERT_TRUE(SavePrefs(Path(QStringLiteral("p.quavero"))));
  const QByteArray file = Read(Path(QStringLiteral("p.quavero")));
  EXPECT_TRUE(file.contains("\nconnection_proxyPassword\t\n"));
  EXPECT_FALSE(file.contains("hunter2"));
  EXPECT_EQ(secrets.Read(QStringLiteral("connection_proxyPassword")), QStringLiteral("hunter2"));

  // Cleared in memory, so that the value seen after loading can only have come from the store.
  connection_proxyPassword.clear();
  ASSERT_TRUE(LoadPrefs(Path(QStringLiteral("p.quavero"))));
  // Needed after the load, because with the proxy off loading does not fetch the password.
  LoadStoredPassword();
  EXPECT_EQ(connection_proxyPassword, QStringLiteral("hunter2"));
  EXPECT_FALSE(Logged(QStringLiteral("hunter2")));
}

// Counts what the credential store is asked.
class CountingStore : public platform::MemoryCredentialStore {
 public:
  // Both overrides count first and then pass the call on to the memory store, so the store behaves
  // as usual while the test sees how often it is asked.
  std::optional<QString> Read(const QString& key) override {
    ++reads;
    return MemoryCredentialStore::Read(key);
  }
  bool Write(const QString& key, const QString& secret) override {
    ++writes;
    return MemoryCredentialStore::Write(key, secret);
  }
  int reads = 0;
  int writes = 0;
};

// The store is asked at load only when the file has the proxy on; otherwise once, by the first who
// needs the password, and a save before that keeps the stored password as it is.
TEST_F(PrefsTest, TheStoreIsAskedForThePasswordWhenItIsNeeded) {
  CountingStore store;
  modPrefs::SetCredentialStore(&store);
  connection_proxyPassword = QStringLiteral("hunter2");
  const QString path = Path(QStringLiteral("p.quavero"));
  struct Case {
    bool proxyOn;
    int readsAtLoad;
  };
  // With the proxy off, loading reads nothing and the proxy settings cause the one read. With it
  // on, loading causes it. In both cases a further LoadStoredPassword leaves the count at 1.
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    store.reads = store.writes = 0;
    connection_proxyEnabled = c.proxyOn;
    ASSERT_TRUE(SavePrefs(path));
    connection_proxyPassword.clear();
    ASSERT_TRUE(LoadPrefs(path));
    EXPECT_EQ(store.reads, c.readsAtLoad) << c.proxyOn;
    if (!c.proxyOn) {
      EXPECT_TRUE(connection_proxyPassword.isEmpty());
      // The first save did write the password, so the count starts again to show the second save
      // alone.
      store.writes = 0;
      // The password in memory is empty only because the store has not been asked yet. Writing it
      // now would wipe the stored one.
      ASSERT_TRUE(SavePrefs(path));
      EXPECT_EQ(store.writes, 0);
      // Calls the base class directly, so that looking does not count as a read.
      EXPECT_EQ(store.MemoryCredentialStore::Read(QStringLiteral("connection_proxyPassword")),
                QStringLiteral("hunter2"));
      // The proxy's settings ask for it.
      connection_proxyEnabled = true;
      EXPECT_EQ(ProxySettings::FromPreferences().password, QStringLiteral("hunter2"));
    }
    EXPECT_EQ(connection_proxyPassword, QStringLiteral("hunter2"));
    LoadStoredPassword();
    EXPECT_EQ(store.reads, 1) << c.proxyOn;
  }
  // A password set before the store was asked replaces the stored one.
  connection_proxyEnabled = false;
  ASSERT_TRUE(SavePrefs(path));
  ASSERT_TRUE(LoadPrefs(path));
  // A value that is not empty was set by someone, so the save writes it even though the store was
  // never read after this load.
  connection_proxyPassword = QStringLiteral("n3w");
  ASSERT_TRUE(SavePrefs(path));
  EXPECT_EQ(store.MemoryCredentialStore::Read(QStringLiteral("connection_proxyPassword")), QStringLiteral("n3w"));
}

// A desktop whose credential store does not answer.
class AbsentStore : public platform::CredentialStore {
 public:
  // No value on reading and false on writing are how a store says it could not help. Callers must
  // take the false as "not stored" and keep what they have.
  std::optional<QString> Read(const QString&) override { return std::nullopt; }
  bool Write(const QString&, const QString&) override { return false; }
};

TEST_F(PrefsTest, AnOlderFilesPasswordStaysInTheFileUntilTheStoreAnswers) {
  const QString path = Path(QStringLiteral("p.quavero"));
  Write(path, "connection_proxyPassword\taHVudGVyMg==\n");
  AbsentStore absent;
  modPrefs::SetCredentialStore(&absent);
  // Runs without a store: the line stays as it was read, and one log line says so.
  for (int run = 0; run < 2; ++run) {
    connection_proxyPassword.clear();
    ASSERT_TRUE(LoadPrefs(path));
    EXPECT_EQ(connection_proxyPassword, QStringLiteral("hunter2"));
    ASSERT_TRUE(SavePrefs(path));
    ASSERT_TRUE(SavePrefs(path));
    EXPECT_TRUE(Read(path).contains("\nconnection_proxyPassword\taHVudGVyMg==\n"));
  }
  EXPECT_EQ(App::DebugEventBuffer.filter(QStringLiteral("stays in the preferences file")).size(), 1);
  EXPECT_FALSE(Logged(QStringLiteral("hunter2")));
  // The first save where the store answers moves it.
  modPrefs::SetCredentialStore(&secrets);
  ASSERT_TRUE(SavePrefs(path));
  EXPECT_TRUE(Read(path).contains("\nconnection_proxyPassword\t\n"));
  EXPECT_EQ(secrets.Read(QStringLiteral("connection_proxyPassword")), QStringLiteral("hunter2"));

  // A password the user changed while the store was away replaces the old line: it is not kept in the
  // file, whatever the store says.
  Write(path, "connection_proxyPassword\taHVudGVyMg==\n");
  modPrefs::SetCredentialStore(&absent);
  ASSERT_TRUE(LoadPrefs(path));
  connection_proxyPassword = QStringLiteral("changed");
  ASSERT_TRUE(SavePrefs(path));
  EXPECT_TRUE(Read(path).contains("\nconnection_proxyPassword\t\n"));
  EXPECT_FALSE(Read(path).contains("changed"));
  // The absent store is local to this test, so the preferences must stop pointing at it before it
  // goes. The fixture's store lives longer.
  modPrefs::SetCredentialStore(&secrets);
}

TEST_F(PrefsTest, APasswordFromAnOlderFileMovesIntoTheStore) {
  // The value is the Base64 form of "hunter2", as the check after loading shows.
  Write(Path(QStringLiteral("p.quavero")), "connection_proxyPassword\taHVudGVyMg==\n");
  ASSERT_TRUE(LoadPrefs(Path(QStringLiteral("p.quavero"))));
  EXPECT_EQ(connection_proxyPassword, QStringLiteral("hunter2"));
  ASSERT_TRUE(SavePrefs(Path(QStringLiteral("p.quavero"))));
  const QByteArray file = Read(Path(QStringLiteral("p.quavero")));
  // The old line must be gone in its encoded form as well, since Base64 hides nothing.
  EXPECT_FALSE(file.contains("aHVudGVyMg"));
  EXPECT_TRUE(file.contains("\nconnection_proxyPassword\t\n"));
  EXPECT_EQ(secrets.Read(QStringLiteral("connection_proxyPassword")), QStringLiteral("hunter2"));

  // Not Base64: nothing usable, and the damaged value stays out of the log.
  ProcessPrefsData(QStringLiteral("connection_proxyPassword\t%%hunter2%%"));
  // A value that cannot be decoded is dropped and the password already in memory stays.
  EXPECT_EQ(connection_proxyPassword, QStringLiteral("hunter2"));
  EXPECT_TRUE(Logged(QStringLiteral("Unreadable proxy password")));
  // The damaged value contains this word, so the check would catch the raw text being logged.
  EXPECT_FALSE(Logged(QStringLiteral("hunter2")));
}

TEST_F(PrefsTest, TheFileBesideTheProgramComesFirst) {
  const QString inConfig = GetPrefItem();
  // SetUp makes only the program folder. The configuration folder must exist by now, because
  // canonicalPath returns an empty string for a missing one.
  EXPECT_EQ(inConfig,
            QString(QDir(Path(QStringLiteral("config"))).canonicalPath() + QStringLiteral("/preferences.quavero")));

  // An empty file is enough: the choice depends on whether the file is there, not on what it
  // holds.
  Write(Path(QStringLiteral("program/preferences.quavero")), "");
  EXPECT_EQ(GetPrefItem(), Path(QStringLiteral("program/preferences.quavero")));

  // No usable configuration folder (a file is in the way) and no file beside the program.
  QFile::remove(Path(QStringLiteral("program/preferences.quavero")));
  Write(Path(QStringLiteral("blocked")), "");
  // A plain file stands where the folder should be, so no folder can be made there. The path
  // beside the program is then returned although nothing exists at it.
  OverridePrefFolders(Path(QStringLiteral("program")), Path(QStringLiteral("blocked")));
  EXPECT_EQ(GetPrefItem(), Path(QStringLiteral("program/preferences.quavero")));
}

TEST_F(PrefsTest, AMissingFileIsCreatedFromTheDefaults) {
  Initialize();
  // Without a path, LoadPrefs takes the one from GetPrefItem. Creating the missing file counts as
  // success.
  ASSERT_TRUE(LoadPrefs());
  const QString created = GetPrefItem();
  EXPECT_TRUE(created.startsWith(QDir(Path(QStringLiteral("config"))).canonicalPath()));
  EXPECT_EQ(Read(created), GeneratePrefsData().toUtf8());
  EXPECT_EQ(App::DebugEventBuffer.last(), QStringLiteral("Checkpoint: Preferences file created"));
}

TEST_F(PrefsTest, LoadFailuresAreShownAndReportFalse) {
  testsupport::DialogScript dialogs;
  // Each message is announced before the call that raises it. The script is given only the part
  // that tells the cases apart; the whole text, with its heading, is compared below.
  dialogs.Expect(U("設定ファイルにアクセスできませんでした。"));
  EXPECT_FALSE(LoadPrefs(QString()));
  const QString folder = Path(QStringLiteral("program"));
  dialogs.Expect(U("設定ファイル（") + folder + U("）が開けませんでした。"));
  EXPECT_FALSE(LoadPrefs(folder));  // a folder where the file should be
  // The parent folder is missing, so the attempt to create the file from the defaults fails as
  // well.
  const QString nowhere = Path(QStringLiteral("missing/preferences.quavero"));
  dialogs.Expect(U("ロックされているか、書き込み権限がありません。（") + nowhere + U("）"));
  EXPECT_FALSE(LoadPrefs(nowhere));
  EXPECT_EQ(App::DebugEventBuffer.last(), QStringLiteral("Checkpoint: Failed to create preferences file"));
  // Stops the test here if a message is missing, since the lines below index into the list.
  ASSERT_EQ(dialogs.Shown().size(), 3);
  EXPECT_EQ(dialogs.Shown()[0].message,
            U("設定ファイルの読み込みに失敗しました。\n\n設定ファイルにアクセスできませんでした。"));
  EXPECT_EQ(dialogs.Shown()[2].title, QStringLiteral("Error"));
  EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(PrefsTest, SavingAsksToRetryAndKeepsThePreviousFile) {
  testsupport::DialogScript dialogs;
  dialogs.Expect(U("設定ファイルにアクセスできませんでした。"));
  EXPECT_FALSE(SavePrefs(QString()));

  // The file cannot be created: retried once, then given up.
  const QString folder = Path(QStringLiteral("program"));
  // Two answers for two attempts: Retry leads to the second failure, and Cancel there ends the
  // save with false.
  dialogs.Expect(U("設定ファイル（") + folder + U("）が開けませんでした。"), QStringLiteral("Retry"));
  dialogs.Expect(U("設定ファイル（") + folder + U("）が開けませんでした。"), QStringLiteral("Cancel"));
  EXPECT_FALSE(SavePrefs(folder));

  // Writing breaks off: the question has no explanation, and the old file stays whole.
  const QString file = Path(QStringLiteral("p.quavero"));
  Write(file, "save_format\told\n");
  dialogs.Expect(U("設定ファイルの保存に失敗しました。"), QStringLiteral("Cancel"));
  {
    // The 105 lines do not fit into 512 bytes, so writing fails part of the way. The limit ends
    // with this block, before the test goes on with its files.
    testsupport::FileSizeLimit limit(512);
    EXPECT_FALSE(SavePrefs(file));
  }
  // Compared as a whole, because the expected part alone would also match a message with an
  // explanation after it.
  EXPECT_EQ(dialogs.Shown().last().message, U("設定ファイルの保存に失敗しました。"));
  EXPECT_EQ(dialogs.Shown().last().title, QStringLiteral("Retry Confirmation"));
  EXPECT_EQ(Read(file), QByteArray("save_format\told\n"));
  // Only the old file is left, so the broken attempt leaves no partial or temporary file beside
  // it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("p.quavero")}));
}
