#pragma once

// The fixture site whose lyrics come in a second document: its page address, the paths of both
// documents, and the routes that serve them (saved pages, in the site's Shift_JIS) on a fixture server
// that the proxy points at, each after its own delay.

#include <QString>

#include "support/Fixtures.h"
#include "support/HttpFixtureServer.h"

namespace testsupport::twophase {

inline constexpr const char* kPagePath = "/store/artword_1234_56789.htm";
inline constexpr const char* kLyricsPath = "/store/artistWordDetail.aspx?aid=1234&wid=56789";

inline QString PageUrl() {
  return QStringLiteral("http://www.listen.co.jp") + QLatin1String(kPagePath);
}

inline void Route(HttpFixtureServer& server, int pageDelayMs = 0, int lyricsDelayMs = 0) {
  server.Route(
      kPagePath,
      HttpReply::Page(ReadFixture("sites/listenjapan/page.html"), "text/html; charset=shift_jis").Delay(pageDelayMs));
  server.Route("/store/artistWordDetail.aspx",
               HttpReply::Page(ReadFixture("sites/listenjapan/lyrics.html"), "text/html; charset=shift_jis")
                   .Delay(lyricsDelayMs));
}

}  // namespace testsupport::twophase
