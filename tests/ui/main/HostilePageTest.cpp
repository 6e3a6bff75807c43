// Downloads from the main window's queue against a server that never stops sending, and addresses
// that look like curl's own patterns.

#include "DriverTest.h"

using testsupport::HttpReply;

namespace {

class HostilePageTest : public DriverTest {};

TEST_F(HostilePageTest, AnEndlessPageFailsAloneAndAPatternAddressIsOneFetch) {
  server_.Route("/endless",
                HttpReply::Page(QByteArray()).Streamed(QByteArray("<p>more and more</p>\n").repeated(10000), -1));
  server_.Route("/list[1-3]/{a,b}.html", HttpReply::Page("<html><body><div>one line of words</div></body></html>"));
  dialogs_.Expect(U(u8"受信したデータが 16 MB を超えたため、ダウンロードを中止しました。"));
  window_->AddQueue(server_.Url(QStringLiteral("/endless")));
  window_->AddQueue(server_.Url(QStringLiteral("/list[1-3]/{a,b}.html")));
  ASSERT_TRUE(WaitIdle(60000));
  EXPECT_EQ(dialogs_.Pending(), 0);
  EXPECT_FALSE(dialogs_.Shown().value(0).Text().contains(U("more and more")));

  ASSERT_EQ(server_.Requests().size(), 2);
  EXPECT_TRUE(server_.Requests()[1].Path().endsWith("/list[1-3]/{a,b}.html"));
  EXPECT_EQ(window_->StatusLine(), U(u8"ダウンロードしました"));
  EXPECT_TRUE(ViewText().endsWith(U("one line of words"))) << ViewText().toStdString();
}

}  // namespace
