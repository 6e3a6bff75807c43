// A player that hands over a title and an artist with line breaks in them (as some pass a tag's break
// through): the running program shows them and searches for them on one line.

#include <gtest/gtest.h>

#include <QUrlQuery>

#include "ProgramFixture.h"
#include "support/FakeMprisPlayer.h"
#include "support/HttpFixtureServer.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "trackfile/TrackFile.h"

namespace {

using apptest::kStartUpMs;
using apptest::ProgramTest;

TEST_F(ProgramTest, ATitleWithLineBreaksFromThePlayerIsShownAndSearchedOnOneLine) {
  testsupport::HttpFixtureServer site;
  CooperationSearchingThrough(site);
  QList<QPair<QString, QString>> asked;  // title and artist of each search
  site.Route("/quavero/2.3/search", [&](const testsupport::HttpRequest& request) {
    const QUrlQuery query(QUrl(QString::fromUtf8(request.Path())));
    asked.append({query.queryItemValue(QStringLiteral("title"), QUrl::FullyDecoded),
                  query.queryItemValue(QStringLiteral("artist"), QUrl::FullyDecoded)});
    // Late, so that the track is seen on display before the page found for it replaces it.
    return testsupport::HttpReply::Page("<TITLE>Rain Drop</TITLE><ARTIST>" + U("歌：").toUtf8() + "ABC</ARTIST><URL>" +
                                        site.Url(QStringLiteral("/page.html")).toUtf8() + "</URL><!-- Result -->")
        .Delay(3000);
  });
  site.Route("/page.html", testsupport::HttpReply::Page("<html><head><title>Raindrops</title></head><body><div>"
                                                        "words of the rain</div></body></html>"));
  testsupport::FakeMprisPlayer player(bus_);
  ASSERT_TRUE(player.IsUp());
  const Track track = SongFile(QStringLiteral("Raindrop"), QStringLiteral("ABC"));
  QVariantMap metadata = track.metadata;
  metadata.insert(QStringLiteral("xesam:title"), QStringLiteral("Rain \r\nDrop\n"));
  metadata.insert(QStringLiteral("xesam:artist"), QStringList{QStringLiteral("\nABC")});
  player.SetTrack(QStringLiteral("Playing"), metadata);

  Start(program_);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Started(); }, kStartUpMs));
  ASSERT_EQ(Send(QStringLiteral("SetCooperation"), {QStringLiteral("boolean:true")}).exitCode, 0);
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ShownTitle() == u"Rain Drop"; }, 30000))
      << ShownTitle().toStdString();
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] {
        return trackfile::TagLibLyricsStore()
            .Read(track.metadata.value(QStringLiteral("xesam:url")).toString())
            .lyrics.startsWith(QStringLiteral("words of the rain"));
      },
      30000));
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].first, QStringLiteral("Rain Drop"));
  EXPECT_EQ(asked[0].second, QStringLiteral("ABC"));
}

}  // namespace
