// The program itself writing downloads into the player's tracks, as a user would start it: only into the
// track that played, in cooperation only the playing track's song, a player launched and followed, copies a
// killed write left removed at the next start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>

#include "ProgramFixture.h"
#include "SuiteCalls.h"
#include "prefs/modPrefs.h"
#include "support/AudioFixtures.h"
#include "support/FakeBusService.h"
#include "support/FakeMprisPlayer.h"
#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"
#include "support/LaunchablePlayer.h"
#include "support/PrivateBus.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"
#include "trackfile/journal/CopyJournal.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;
using apptest::Result;

TEST_F(ProgramTest, AnAutomaticWriteGoesOnlyIntoTheFileOfTheTrackThatPlayedWhenItsDownloadStarted) {
  // Lyrics go into the player after every download, without a question, whatever sent the address.
  WriteUserPrefs([] {
    modPrefs::itunes_autoExec = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::other_disableAutoExecOnUnknownSite = false;  // the fixture server is no known lyrics site
  });

  testsupport::HttpFixtureServer site;
  site.Route("/song.html", testsupport::HttpReply::Page(
                               U(u8"<html><head><title>朝の歌</title></head><body>朝の歌詞</body></html>").toUtf8())
                               .Delay(3000));
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  namespace audio = testsupport::audio;
  const Track first = SongFile(QStringLiteral("First"));
  const Track second = SongFile(QStringLiteral("Second"));
  const Track third = SongFile(QStringLiteral("Third"));
  const Track fourth = SongFile(QStringLiteral("Fourth"));
  const QByteArray secondBefore = audio::ReadFile(second.path);
  const QByteArray thirdBefore = audio::ReadFile(third.path);
  const auto download = [&] {
    const qsizetype before = site.Requests().size();
    EXPECT_EQ(
        Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
            .exitCode,
        0);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return site.Requests().size() > before; }, 30000));
  };
  const auto ready = [&] { return Send(QStringLiteral("IsLyricsReady")).out == u"boolean true"; };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));

  // The same track plays from start to end: the lyrics go into it. The address comes while the program
  // still waits for the player's answer about its new track (this player answers only once the test
  // waits): the download waits for that answer instead of being tied to no track.
  player.SetTrack(QStringLiteral("Playing"), first.metadata);
  const QByteArray firstBefore = audio::ReadFile(first.path);
  download();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(first.path) != firstBefore; }, 30000));
  EXPECT_TRUE(audio::ReadFile(first.path).contains(QByteArray("USLT")));

  // The player moves on while the page downloads: the write is refused, no other track is touched.
  Play(player, second.metadata);
  download();
  player.SetTrack(QStringLiteral("Playing"), third.metadata);
  EXPECT_TRUE(testsupport::WaitUntil(ready, 30000));
  QTest::qWait(500);
  EXPECT_TRUE(audio::ReadFile(second.path) == secondBefore);
  EXPECT_TRUE(audio::ReadFile(third.path) == thirdBefore);

  // Another song's file is put in the track's place while the page downloads (same path, and the player
  // still names it): that file is left alone. The next download goes into the file that is there now.
  Play(player, fourth.metadata);
  download();
  const QByteArray otherSong =
      audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Another song"))}}, 64) + audio::MpegAudio();
  ASSERT_TRUE(QFile::remove(fourth.path));
  audio::WriteFile(home_.path(), QFileInfo(fourth.path).fileName(), otherSong);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ready(); }, 30000)) << site.Requests().size();
  QTest::qWait(500);
  EXPECT_TRUE(audio::ReadFile(fourth.path) == otherSong);
  download();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(fourth.path) != otherSong; }, 30000));
  EXPECT_TRUE(audio::ReadFile(fourth.path).contains(QByteArray("USLT")));
}

TEST_F(ProgramTest, InCooperationOnlyLyricsOfThePlayingTrackAreWrittenAndNoBoxHoldsTheQueue) {
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  // The engine finds one page for the title asked, when it knows one: /<title>.html.
  QSet<QByteArray> known = {"Rain", "Snow", "Wind"};
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QByteArray title = QUrlQuery(QUrl(QString::fromUtf8(request.Path()))).queryItemValue("title").toUtf8();
    if (!known.contains(title)) return testsupport::HttpReply::Page("<!-- Result -->");
    return testsupport::HttpReply::Page(
        "<TITLE>" + title + "</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
        site.Url(u'/' + QString::fromUtf8(title) + QStringLiteral(".html")).toUtf8() + "</URL><!-- Result -->");
  });
  const auto page = [](const QByteArray& title) {
    return testsupport::HttpReply::Page("<html><head><title>" + title + "</title></head><body><div>words of " + title +
                                        "<br>second line</div></body></html>");
  };
  site.Route("/Rain.html", page("Rain").Delay(3000));
  site.Route("/Snow.html", page("Snow"));
  site.Route("/Wind.html", page("Wind"));
  site.Route("/Other.html", page("Other"));
  const auto requested = [&](const QByteArray& path) {
    for (const testsupport::HttpRequest& r : site.Requests())
      if (r.Path() == path) return true;
    return false;
  };
  namespace audio = testsupport::audio;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const Track rain = SongFile(QStringLiteral("Rain"), QStringLiteral("ABC"));
  const Track snow = SongFile(QStringLiteral("Snow"), QStringLiteral("ABC"));
  const QByteArray rainBefore = audio::ReadFile(rain.path);
  const QByteArray snowBefore = audio::ReadFile(snow.path);

  player.SetTrack(QStringLiteral("Playing"), rain.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // The cooperation searches the playing track and fetches its page; the player moves on meanwhile to a
  // track the engine knows nothing of, and an address is queued behind the page.
  ASSERT_TRUE(testsupport::WaitUntil([&] { return requested("/Rain.html"); }, 30000));
  known.remove("Snow");
  player.SetTrack(QStringLiteral("Playing"), snow.metadata);
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/Other.html"))})
                .exitCode,
            0);
  // The stale page is dropped without a box and the queue goes on; the address's lyrics, of another
  // song, are not written into the playing track either.
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Other"; }, 30000));
  // A keyword search for another song: shown, not written.
  known.insert("Snow");
  ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Wind"), QStringLiteral("string:ABC"),
                                            QStringLiteral("string:"), QStringLiteral("string:")})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Wind"; }, 30000));
  QTest::qWait(1000);
  EXPECT_TRUE(audio::ReadFile(rain.path) == rainBefore);
  EXPECT_TRUE(audio::ReadFile(snow.path) == snowBefore);

  // A keyword search whose winner is the playing track's song: written into it.
  ASSERT_EQ(Send(QStringLiteral("Search"), {QStringLiteral("string:Snow"), QStringLiteral("string:ABC"),
                                            QStringLiteral("string:"), QStringLiteral("string:")})
                .exitCode,
            0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(snow.path) != snowBefore; }, 30000));
  EXPECT_TRUE(trackfile::TagLibLyricsStore()
                  .Read(snow.metadata.value(QStringLiteral("xesam:url")).toString())
                  .lyrics.startsWith(QStringLiteral("words of Snow")));
  EXPECT_TRUE(audio::ReadFile(rain.path) == rainBefore);
}

// A write into a track killed while its copy is being made leaves the copy beside the track, hidden;
// the next start removes it, and only what the journal says this program made.
TEST_F(ProgramTest, ACopyThatAKilledWriteLeftBesideATrackIsRemovedAtTheNextStart) {
  testsupport::HttpFixtureServer site;
  WritingDownloadsIntoTracks(site);
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  namespace audio = testsupport::audio;
  // Large enough that its copy takes a while to write.
  const QString music = home_.filePath(QStringLiteral("music"));
  ASSERT_TRUE(QDir().mkpath(music));
  const QByteArray big = audio::Id3Tag(3, {{"TIT2", audio::Id3Text(QStringLiteral("Night"))}}, 64) +
                         audio::MpegAudio().repeated(48000);  // 120 MB
  const QString path = audio::WriteFile(music, QStringLiteral("Night.mp3"), big);
  const QVariantMap metadata = Metadata(path, QStringLiteral("Night"));
  const auto copies = [&] {
    return QDir(music).entryList({QStringLiteral(".quavero-*")}, QDir::Files | QDir::Hidden | QDir::System);
  };
  const QDir journal(home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal")));
  // What the journal records; an entry being rewritten and the runs' locks are not entries.
  const auto entries = [&] {
    return journal.entryList({QStringLiteral("*.copy"), QStringLiteral("*.inplace")}, QDir::Files);
  };

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  Play(player, metadata);
  ASSERT_EQ(Send(QStringLiteral("QueueDownload"), {QStringLiteral("string:") + site.Url(QStringLiteral("/song.html"))})
                .exitCode,
            0);
  // Killed the moment its copy shows.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        if (copies().isEmpty()) return false;
        ::kill(static_cast<pid_t>(program_.processId()), SIGKILL);
        return true;
      },
      60000));
  ASSERT_TRUE(program_.waitForFinished(30000));
  const QStringList left = copies();
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(entries().size(), 1) << entries().join(u' ').toStdString();
  EXPECT_TRUE(audio::ReadFile(path) == big);  // the track itself is whole

  // The next start removes it off the start-up's way, and the entry with it.
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil([&] { return copies().isEmpty(); }, 30000)) << left.join(u' ').toStdString();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return entries().isEmpty(); }, 30000));
  EXPECT_TRUE(audio::ReadFile(path) == big);
}

TEST_F(ProgramTest, AtAStartOnlyTheCopiesAKilledRunRecordedAreRemoved) {
  namespace audio = testsupport::audio;
  const QString music = home_.filePath(QStringLiteral("music"));
  const QString elsewhere = home_.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(music) && QDir().mkpath(elsewhere));
  const QString linkedFolder = home_.filePath(QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(elsewhere, linkedFolder));
  const QByteArray bytes = "a whole copy of a track";
  const QString left = audio::WriteFile(music, QStringLiteral(".quavero-Ab12Cd.mp3"), bytes);
  const QString decoy = audio::WriteFile(music, QStringLiteral(".quavero-Zz99Zz.mp3"), bytes);
  const QString beyondLink = audio::WriteFile(elsewhere, QStringLiteral(".quavero-Lk00Lk.mp3"), bytes);
  const QString target = audio::WriteFile(elsewhere, QStringLiteral("target.mp3"), bytes);
  const QString link = QDir(music).filePath(QStringLiteral(".quavero-Sy00Sy.mp3"));
  ASSERT_TRUE(QFile::link(target, link));
  // This process stands for the run that was killed: the program's journal holds its entries.
  const QString folder = home_.filePath(QStringLiteral(".local/share/Quavero/Quavero/journal"));
  trackfile::SetJournalFolder(folder);
  for (const QString& copy : {left, QDir(linkedFolder).filePath(QStringLiteral(".quavero-Lk00Lk.mp3")), link}) {
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
    QString entry;
    EXPECT_EQ(trackfile::CopyJournal::Record(copy, st.st_dev, st.st_ino, &entry), 0);
  }
  trackfile::SetJournalFolder(QString());

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return QDir(folder).entryList({QStringLiteral("*.copy")}, QDir::Files).isEmpty(); }, 30000));
  EXPECT_FALSE(QFileInfo::exists(left));
  for (const QString& kept : {decoy, beyondLink, target})
    EXPECT_TRUE(audio::ReadFile(kept) == bytes) << kept.toStdString();
  EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// Cooperation remembered from the last run, or switched on by a script, with the player installed for
// D-Bus activation but not running: the player is launched, and followed once it comes onto the bus,
// at once or seconds later, with no "not started" box; cooperation stays on.
TEST_F(ProgramTest, CooperationLaunchesAPlayerThatIsNotRunningAndFollowsItWhenItComes) {
  struct Case {
    const char* what;
    bool remembered;  // else switched on once the program runs
    qint64 appearAfterMs;
  };
  const Case cases[] = {
      {"remembered, a player that comes at once", true, 0},
      {"remembered, a player slower than the bus's first answer", true, 2500},
      {"switched on, a player that comes at once", false, 0},
      {"switched on, a player slower than the bus's first answer", false, 2500},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteUserPrefs([&c] {
      modPrefs::system_iTunesSync = c.remembered;
      modPrefs::itunes_disconnectBeforeQuitting = false;
      modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation shows the track, searches nothing
    });
    const Track first = SongFile(QStringLiteral("First%1").arg(++n));
    const Track second = SongFile(QStringLiteral("Second%1").arg(n));
    testsupport::LaunchablePlayer launched(bus_, c.appearAfterMs, QStringLiteral("Playing"), first.metadata);
    Start(program_);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
    if (!c.remembered) {
      EXPECT_EQ(launched.Launches(), 0);
      ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
    }
    // The player is launched and its track shown in the main window as it comes.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return ShownTitle() == first.metadata.value(QStringLiteral("xesam:title")).toString(); }, 30000));
    EXPECT_EQ(launched.Launches(), 1);
    ASSERT_TRUE(launched.Player());
    EXPECT_GE(launched.AppearedAfterMs(), c.appearAfterMs);
    // Followed on: no box holds the cooperation.
    Play(*launched.Player(), second.metadata);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return ShownTitle() == second.metadata.value(QStringLiteral("xesam:title")).toString(); }, 30000));

    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitCode(), 0);
    EXPECT_TRUE(PrefsBytes().contains("\nsystem_iTunesSync\tTrue\n"));
  }
}

TEST_F(ProgramTest, AHugeFileThatIsNotWhatItsNameSaysNeitherStallsCooperationNorHoldsAQuit) {
  WriteUserPrefs([] { modPrefs::system_iTunesSyncSearchEnable = true; });
  // A download of 64 GB not yet written, under an MP3's name: zeros to its end.
  const QString path = home_.filePath(QStringLiteral("Download.mp3"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(qint64(64) << 30));
  }
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  player.SetTrack(QStringLiteral("Playing"), {{QStringLiteral("xesam:title"), QStringLiteral("Download")},
                                              {QStringLiteral("xesam:artist"), QStringList{QStringLiteral("ABC")}},
                                              {QStringLiteral("mpris:trackid"), QStringLiteral("/fake/download")},
                                              {QStringLiteral("xesam:url"), QUrl::fromLocalFile(path).toString()}});
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // The program polls the player, and the suite goes on answering every call while it does.
  const auto polls = [&] { return player.Calls().count(QStringLiteral("GetAll")); };
  const qsizetype before = polls();
  QElapsedTimer clock;
  clock.start();
  qint64 longest = 0;
  while (clock.elapsed() < 5000 || polls() < before + 3) {
    ASSERT_LT(clock.elapsed(), 60000) << "the player was not polled";
    QElapsedTimer call;
    call.start();
    ASSERT_EQ(Send(QStringLiteral("GetVersion")).exitCode, 0);
    longest = std::max(longest, call.elapsed());
  }
  EXPECT_LT(longest, 5000);  // the file's whole length read on the main thread took far longer

  QFile::remove(PrefsFile());
  ASSERT_EQ(::kill(static_cast<pid_t>(program_.processId()), SIGTERM), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return program_.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_.exitCode(), 0);
  EXPECT_TRUE(QFileInfo::exists(PrefsFile()));
}

}  // namespace

// Cooperation writes every download into the playing track without a question; lyrics found by a
// search that was not for that track go in only when they are its song: its title and its artist.
TEST_F(ProgramTest, InCooperationASearchedSongOfTheSameTitleByAnotherArtistIsNotWrittenIntoTheTrack) {
  testsupport::HttpFixtureServer site;
  WriteUserPrefs([&site] {
    modPrefs::itunes_autoExecSync = true;
    modPrefs::itunes_confirmBeforeApplying = false;
    modPrefs::search_useMirel = true;  // the anime-song engine is the fixture server
    modPrefs::search_useExtraEngine = false;
    modPrefs::search_autoSelectMaxRank = true;
    modPrefs::system_iTunesSyncSearchEnable = false;  // the cooperation searches nothing itself
    // The lyrics site's pages come from the fixture server, as the proxy.
    modPrefs::connection_proxyEnabled = true;
    modPrefs::connection_proxyHost = QStringLiteral("127.0.0.1");
    modPrefs::connection_proxyPort = site.Port();
  });
  servicesFile_ = home_.filePath(QStringLiteral("services.ini"));
  testsupport::audio::WriteFile(home_.path(), QStringLiteral("services.ini"),
                                "[maker]\nanime_song_search=" + site.Url(QString()).toUtf8() + "\n");
  // The engine finds the one song of the title by the artist asked: a page of a lyrics site that names
  // its title and artist.
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QUrlQuery query(QUrl(QString::fromUtf8(request.Path())));
    const QByteArray artist = query.queryItemValue("artist", QUrl::FullyDecoded).replace(u'+', u' ').toUtf8();
    const QByteArray letter = artist.right(1).toLower();
    return testsupport::HttpReply::Page("<TITLE>Same Title</TITLE><ARTIST>" + U("歌：").toUtf8() + artist +
                                        "</ARTIST><URL>http://www.sing365.com/music/" + letter +
                                        ".html</URL><!-- Result -->");
  });
  for (const QByteArray letter : {"a", "b"})
    site.Route("/music/" + letter + ".html",
               testsupport::HttpReply::Page("<html><head><title>Same Title Lyrics - Artist " + letter.toUpper() +
                                            "</title></head><body><div class=\"lyrics\">WORDS OF ARTIST " +
                                            letter.toUpper() + "<br>second line</div></body></html>"));
  namespace audio = testsupport::audio;
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  // A file name without blanks: the fixture's address is not percent-encoded.
  Track song = SongFile(QStringLiteral("SameTitle"), QStringLiteral("Artist A"));
  song.metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Same Title"));
  const QString url = song.metadata.value(QStringLiteral("xesam:url")).toString();
  const QByteArray before = audio::ReadFile(song.path);
  const auto shownArtist = [&] {
    return Send(QStringLiteral("GetLyricsText"), {QStringLiteral("boolean:false"), QStringLiteral("boolean:true"),
                                                  QStringLiteral("boolean:false"), QStringLiteral("boolean:false")})
        .out;
  };
  const auto search = [&](const QString& artist) {
    return Send(QStringLiteral("Search"), {QStringLiteral("string:Same Title"), QStringLiteral("string:") + artist,
                                           QStringLiteral("string:"), QStringLiteral("string:")})
        .exitCode;
  };

  player.SetTrack(QStringLiteral("Playing"), song.metadata);
  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);

  // A script searches the same title by Artist B: its top hit is downloaded and shown, not written.
  ASSERT_EQ(search(QStringLiteral("Artist B")), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return shownArtist() == u"Artist B"; }, 30000));
  QTest::qWait(1000);
  EXPECT_TRUE(audio::ReadFile(song.path) == before);
  EXPECT_EQ(trackfile::TagLibLyricsStore().Read(url).lyrics, QString());

  // The same title by the playing track's artist: written into it.
  ASSERT_EQ(search(QStringLiteral("Artist A")), 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return audio::ReadFile(song.path) != before; }, 30000));
  EXPECT_TRUE(trackfile::TagLibLyricsStore().Read(url).lyrics.startsWith(QStringLiteral("WORDS OF ARTIST A")));
}
