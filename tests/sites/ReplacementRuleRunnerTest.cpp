#include <gtest/gtest.h>

#include "app/App.h"
#include "sites/ReplacementRuleRunner.h"
#include "support/DialogScript.h"
#include "support/QtGTest.h"
#include "util/modStr.h"

namespace {

QString Applied(const QString& rules, const QString& text) {
  return ReplacementRuleRunner(rules).Apply(text);
}

TEST(ReplacementRuleRunner, EmptyRulesChangeNothing) {
  for (const QString& rules : {U("[]"), U("{}"), U(""), U("  \n\t ")}) {
    EXPECT_EQ(Applied(rules, U("歌詞\nそのまま")), U("歌詞\nそのまま")) << rules.toStdString();
  }
}

TEST(ReplacementRuleRunner, RulesApplyInListOrder) {
  const QString xy = U(R"j({"source":"X","replacement":"Y","regex":false})j");
  const QString yz = U(R"j({"source":"Y","replacement":"Z","regex":false})j");
  EXPECT_EQ(Applied(u'[' + xy + u',' + yz + u']', U("aXbX")), U("aZbZ"));
  EXPECT_EQ(Applied(u'[' + yz + u',' + xy + u']', U("aXbX")), U("aYbY"));
}

TEST(ReplacementRuleRunner, PlainAndRegexRules) {
  struct Case {
    const char* rules;
    const char* text;
    const char* expected;
  } cases[] = {
      // plain: every occurrence, letter case ignored, no pattern syntax
      {R"j([{"source":"la","replacement":"ラ","regex":false}])j", "La la LA lA", "ラ ラ ラ ラ"},
      {R"j([{"source":"a.c","replacement":"!","regex":false}])j", "abc a.c", "abc !"},
      {R"j([{"source":"（繰り返し）","replacement":"","regex":false}])j", "サビ（繰り返し）\n", "サビ\n"},
      // regex: every match, case ignored, "$n" and "\n" group references
      {R"j([{"source":"\\d+","replacement":"#","regex":true}])j", "1 22 333", "# # #"},
      {R"j([{"source":"(\\w+)=(\\w+)","replacement":"$2=\\1","regex":true}])j", "k=v K2=V2", "v=k V2=K2"},
      {R"j([{"source":"^chorus$","replacement":"[サビ]","regex":true}])j", "a\nCHORUS\nb", "a\n[サビ]\nb"},
      // an empty source matches nothing in either kind of rule
      {R"j([{"source":"","replacement":"x","regex":false},{"source":"","replacement":"y","regex":true}])j", "ab", "ab"},
      // a later rule sees what the earlier produced
      {R"j([{"source":"a","replacement":"b","regex":true},{"source":"b+","replacement":"c","regex":true}])j", "aab",
       "c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Applied(U(c.rules), U(c.text)), U(c.expected)) << c.rules;
}

TEST(ReplacementRuleRunner, RuleThatFailsToCompileFailsApplyWhole) {
  const ReplacementRuleRunner runner(
      U(R"j([{"source":"a","replacement":"b","regex":false},{"source":"(","replacement":"","regex":true}])j"));
  EXPECT_THROW(runner.Apply(U("aaa")), modStr::RegExPatternError);
  // The same text as a plain rule is fine.
  EXPECT_EQ(Applied(U(R"j([{"source":"(","replacement":")","regex":false}])j"), U("((")), U("))"));
}

TEST(ReplacementRuleRunner, UnreadableRulesTextsAreRefused) {
  const char* bad[] = {
      "[",                                                       // not JSON
      R"j([{"source":"a","replacement":"b","regex":false},])j",  // not JSON
      R"j({"source":"a"})j",                                     // object with keys
      R"j("text")j",                                             // not an array
      R"j([["a","b",false]])j",                                  // element is an array
      R"j([{"source":"a","replacement":"b"}])j",                 // "regex" missing
      R"j([{"source":"a","replacement":"b","regex":false},{"replacement":"b","regex":false}])j",
      R"j([{"source":1,"replacement":"b","regex":false}])j",    // not a text
      R"j([{"source":"a","replacement":"b","regex":"yes"}])j",  // not a Boolean
  };
  for (const char* rules : bad) {
    EXPECT_THROW(ReplacementRuleRunner{U(rules)}, ReplacementRulesError) << rules;
  }
  try {
    ReplacementRuleRunner runner(U(R"j([{"source":"a","replacement":"b","regex":false},{"source":"a"}])j"));
    ADD_FAILURE();
  } catch (const ReplacementRulesError& e) {
    EXPECT_EQ(e.message, U(R"j(rule 2 has no "replacement")j"));
  }
}

TEST(ReplacementRuleRunner, WrittenRulesReadBackTheSame) {
  const QList<ReplacementRule> rules{
      {U("\"引用\"\n"), U("\\1\t$1"), true},
      {U("歌/詞"), QString(), false},
      {U(" "), U("　"), false},
  };
  const QString text = modReplacementRules::Serialize(rules);
  EXPECT_EQ(
      text,
      U(R"j([{"source":"\"引用\"\n","replacement":"\\1\t$1","regex":true},)j"
        R"j({"source":"歌/詞","replacement":"","regex":false},{"source":" ","replacement":"　","regex":false}])j"));
  EXPECT_FALSE(text.contains(u'\n'));
  EXPECT_EQ(modReplacementRules::Parse(text), rules);
  EXPECT_EQ(modReplacementRules::Serialize({}), U("[]"));
  // Key order carries no meaning for a reader.
  EXPECT_EQ(modReplacementRules::Parse(U(R"j([ {"regex":true, "replacement":"r", "source":"s"} ])j")),
            (QList<ReplacementRule>{{U("s"), U("r"), true}}));
}

// The stored rules are read at every download: an unreadable text is skipped and reported once.
TEST(ReplacementRuleRunner, UnreadablePreferenceIsSkippedAndReportedOnce) {
  testsupport::DialogScript dialogs;
  App::DebugEventBuffer.clear();
  dialogs.Expect(U("置換ルールの実行中にエラーが発生しました"));
  EXPECT_EQ(ReplacementRuleRunner::FromPreferences(U("[{")), nullptr);
  EXPECT_EQ(ReplacementRuleRunner::FromPreferences(U("[{")), nullptr);
  ASSERT_EQ(dialogs.Shown().size(), 1);
  EXPECT_TRUE(
      dialogs.Shown()[0].Text().contains(U("置換ルールが正しく設定されていることを環境設定画面で確認してください。")));
  EXPECT_EQ(App::DebugEventBuffer.count(U("Error: Failed to parse replacement rules configuration")), 2);

  // Another unreadable text, or the same one after a readable one, is news again.
  dialogs.Expect(U("rule 1 has no"));
  EXPECT_EQ(ReplacementRuleRunner::FromPreferences(U("[{}]")), nullptr);
  const auto runner =
      ReplacementRuleRunner::FromPreferences(U(R"j([{"source":"a","replacement":"b","regex":false}])j"));
  ASSERT_NE(runner, nullptr);
  EXPECT_EQ(runner->Apply(U("aA")), U("bb"));
  dialogs.Expect(U("rule 1 has no"));
  EXPECT_EQ(ReplacementRuleRunner::FromPreferences(U("[{}]")), nullptr);
}

}  // namespace
