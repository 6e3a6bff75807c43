// Text parameters of events: UTF-16 bytes in the processor's order, stored and read back by keyword.

#include <gtest/gtest.h>

#include "player/modAE.h"
#include "support/QtGTest.h"

namespace {

TEST(modAETest, TextBecomesUtf16Bytes) {
  const struct {
    QString text;
    qsizetype bytes;
  } rows[] = {{"abc", 6}, {"", 0}, {U(u8"歌"), 2}, {U(u8"𠮷"), 4}};
  for (const auto& row : rows) {
    const QByteArray data = modAE::StringToUTXT(row.text);
    EXPECT_EQ(data.size(), row.bytes) << row.text.toStdString();
    modAE::EventRecord event;
    modAE::SetRawData(event, "data", "utxt", data);
    EXPECT_EQ(event.Text("data"), row.text);
  }
  EXPECT_EQ(modAE::StringToUTXT("ab"), QByteArray("a\0b\0", 4));  // little-endian on this processor
}

TEST(modAETest, ParametersAreKeptByKeywordAndType) {
  modAE::EventRecord event;
  EXPECT_EQ(modAE::FourCharCode("utxt"), 0x75747874u);
  modAE::SetRawData(event, "----", "utxt", modAE::StringToUTXT("answer"));
  modAE::SetRawData(event, "data", "long", QByteArray(4, '\1'));
  EXPECT_EQ(event.Text("----"), QStringLiteral("answer"));
  EXPECT_FALSE(event.Text("data"));  // not text
  EXPECT_FALSE(event.Text("none"));
}

}  // namespace
