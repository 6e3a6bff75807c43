// Which player names on the bus are one player: those of one process, and a name with its instance form
// where the bus does not tell the processes apart.

#include <gtest/gtest.h>

#include "platform/MprisClient.h"
#include "support/QtGTest.h"

namespace {

TEST(MprisClientTest, TheNamesOfOneProcessAreOnePlayer) {
  const QString vlc = QStringLiteral("org.mpris.MediaPlayer2.vlc");
  const QString vlc7 = QStringLiteral("org.mpris.MediaPlayer2.vlc.instance7");
  const QString mpv = QStringLiteral("org.mpris.MediaPlayer2.mpv");
  const struct {
    const char* what;
    // The two lists run in parallel: owners[i] is the connection that holds names[i], and an empty
    // owner marks a name nobody holds any more.
    QStringList names, owners;
    // Keyed by connection. With 40 for both ":1.4" and ":1.5" the two vlc names merge; with 40 and
    // 41 they stay apart, and only an empty map lets the names themselves decide.
    QHash<QString, qint64> pids;
    QList<QStringList> players;
  } rows[] = {
      {"a name and its instance on two connections of one process",
       {vlc, vlc7},
       {":1.4", ":1.5"},
       {{":1.4", 40}, {":1.5", 40}},
       {{vlc, vlc7}}},
      {"two processes: two players, whatever their names",
       {vlc, vlc7},
       {":1.4", ":1.5"},
       {{":1.4", 40}, {":1.5", 41}},
       {{vlc}, {vlc7}}},
      {"processes not told: a name and its instance are one, others apart",
       {mpv, vlc, vlc7},
       {":1.3", ":1.4", ":1.5"},
       {},
       {{mpv}, {vlc, vlc7}}},
      {"one process of two players' names is one player",
       {mpv, vlc},
       {":1.3", ":1.4"},
       {{":1.3", 9}, {":1.4", 9}},
       {{mpv, vlc}}},
      {"a name that left meanwhile is left out", {mpv, vlc}, {"", ":1.4"}, {{":1.4", 9}}, {{vlc}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    QList<QStringList> players;
    QStringList keys;
    for (const platform::BusPlayer& p : platform::GroupPlayers(row.names, row.owners, row.pids)) {
      players << p.names;
      keys << p.owner;
    }
    // Order counts, between players and within one: mpv, vlc, vlc7 without pids must give {mpv}
    // first, then {vlc, vlc7}.
    EXPECT_EQ(players, row.players);
    // Owners must differ between players: two players sharing one would leave a single key here
    // against two players.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), players.size());
  }
}

}  // namespace
