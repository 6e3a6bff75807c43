#pragma once

// The lyrics sites' public host and domain names, kept in this one place. The site table joins them
// with the path fragments it tests for; the two-document parsers build their second addresses on them.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace SiteHosts {

inline constexpr QLatin1StringView kUtaMapDomain{"utamap.com"};
inline constexpr QLatin1StringView kUtaMapHost{"www.utamap.com"};
inline constexpr QLatin1StringView kUtaNetHost{"www.uta-net.com"};
inline constexpr QLatin1StringView kYahooMusicHost{"music.yahoo.co.jp"};
inline constexpr QLatin1StringView kGyaoLyricsHost{"lyrics.gyao.yahoo.co.jp"};
inline constexpr QLatin1StringView kGyaoHost{"gyao.yahoo.co.jp"};
inline constexpr QLatin1StringView kKashiGetLyricHost{"www.kget.jp"};
inline constexpr QLatin1StringView kKashiGetDomain{"kget.jp"};
inline constexpr QLatin1StringView kJTotalDomain{"j-total.net"};
inline constexpr QLatin1StringView kKashizoHost{"www.kashizo.com"};
inline constexpr QLatin1StringView kAnimeSongHost{"www.jtw.zaq.ne.jp"};
inline constexpr QLatin1StringView kKashiNaviDomain{"kashinavi.com"};
inline constexpr QLatin1StringView kUtaTenDomain{"utaten.com"};
inline constexpr QLatin1StringView kEvestaDomain{"evesta.jp"};
inline constexpr QLatin1StringView kEvestaLyricHost{"lyric.evesta.jp"};
inline constexpr QLatin1StringView kJoysoundDomain{"joysound.com"};
inline constexpr QLatin1StringView kJoysoundHost{"www.joysound.com"};
inline constexpr QLatin1StringView kKashiTimeHost{"www.kasi-time.com"};
inline constexpr QLatin1StringView kListenJapanDomain{"listen.co.jp"};
inline constexpr QLatin1StringView kListenJapanHost{"www.listen.co.jp"};
inline constexpr QLatin1StringView kGakkiMeChordHost{"gakufu.gakki.me"};
// The chord-sheet site names itself by its domain in page titles.
inline constexpr QStringView kGakkiMeName{u"楽器.me"};
inline constexpr QLatin1StringView kMikuWikiHost5{"www5.atwiki.jp"};
inline constexpr QLatin1StringView kMikuWikiHostW{"w.atwiki.jp"};
inline constexpr QLatin1StringView kUsenMusicHost{"music.usen.com"};
inline constexpr QLatin1StringView kSing365Domain{"sing365.com"};
inline constexpr QLatin1StringView kLyrics007Domain{"lyrics007.com"};
inline constexpr QLatin1StringView kAbsoluteLyricsDomain{"absolutelyrics.com"};
inline constexpr QLatin1StringView kLyricsSearchEngineHost{"lyrics.astraweb.com"};
inline constexpr QLatin1StringView kLyricsSearchEngineSearchHost{"search.lyrics.astraweb.com"};
inline constexpr QLatin1StringView kLyricWikiFormerHost{"lyricwiki.org"};
inline constexpr QLatin1StringView kLyricWikiHost{"lyrics.wikia.com"};
inline constexpr QLatin1StringView kGeniusDomain{"genius.com"};

// Scheme and host that requests meant for a site's host go to: the site itself, or in tests the local
// server put in its place.
QString Origin(QLatin1StringView scheme, QLatin1StringView host);
// Tests only: sends requests for the host to origin ("http://127.0.0.1:port"); an empty origin ends it.
void SetTestOrigin(QLatin1StringView host, const QString& origin);

}  // namespace SiteHosts
