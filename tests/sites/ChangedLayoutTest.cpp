// A site that changed its layout: the parser finds none of its markers. The record must not pass for
// finished lyrics, and the debug log must name the site, for every site.

#include <gtest/gtest.h>

#include "SiteTest.h"

namespace {

struct Case {
  const char* url;
  const char* logPrefix;  // the site as the log names it
};

const Case kCases[] = {
    {"https://genius.com/Blue-sky-band-dawn-song-lyrics", "Error: Genius: "},
    {"https://www.joysound.com/web/search/song/12345", "Error: JOYSOUND: "},
    {"https://lyrics.wikia.com/wiki/Band:Song", "Error: LyricWiki: "},
    {"https://gyao.yahoo.co.jp/lyrics/Y123456/", "Error: Yahoo! Music: "},
    {"http://www.absolutelyrics.com/lyrics/view/a/b/", "Error: Absolute Lyrics: "},
    {"http://lyrics.astraweb.com/display/1/a..b.html", "Error: Lyrics Search Engine: "},
    {"https://www.lyrics007.com/a.html", "Error: Lyrics007: "},
    {"https://www.kget.jp/lyric/1/", "Error: KashiGet: "},
    {"https://www.kasi-time.com/item-1.html", "Error: Kashi Time: "},
    {"https://utaten.com/lyric/ab1/", "Error: UtaTen: "},
    {"http://music.j-total.net/data/1.html", "Error: J-Total Music: "},
    {"http://www.kashizo.com/song/1.html", "Error: 歌詞蔵: "},
    {"https://gakufu.gakki.me/m/data/A1.html", "Error: 楽器.me: "},
    {"https://kashinavi.com/song_view.html?1", "Error: Kashi Navi: "},
    {"https://lyric.evesta.jp/l1.html", "Error: evesta: "},
    {"http://mirelune.example/?u=http://www.jtw.zaq.ne.jp/a.html", "Error: アニメソングの歌詞ならここにおまかせ？: "},
};

TEST(ChangedLayout, RecordStaysNotReadyAndTheLogNamesTheSite) {
  modQV::MireluneHost = U("mirelune.example");
  // A page of a new design, and for the helper sites the object of a helper that found no lyrics.
  const QByteArray page(
      "<html><head><title>New design</title></head><body><main><h3>Song</h3><p>words</p></main></body></html>");
  const QByteArray helperOutput(R"({"title":"T","artist":"A","credit":"","lyrics":""})");
  for (const Case& c : kCases) {
    sitetest::TakeLog();
    const QString url = U(c.url);
    const bool helper = url.contains(U("genius")) || url.contains(U("joysound"));
    const sitetest::Download d = sitetest::RunPhases(url, helper ? helperOutput : page, page);
    EXPECT_NE(d.record.InternalSource, U("unknown")) << c.url;
    EXPECT_FALSE(d.record.Ready) << c.url;
    const QStringList log = sitetest::TakeLog();
    ASSERT_FALSE(log.isEmpty()) << c.url;
    EXPECT_TRUE(log.last().startsWith(U(c.logPrefix))) << log.last().toStdString();
  }
  modQV::MireluneHost.clear();
}

}  // namespace
