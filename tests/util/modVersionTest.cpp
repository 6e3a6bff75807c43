/*
 * Checks how modVersion turns version numbers and answers from the system into its codes, texts
 * and URL argument. Initialize takes both inputs as arguments, so a FakeSystem can stand in for
 * the machine, and its results are then read from functions and globals in modVersion. Because
 * those globals and App's version data and debug buffer are shared by the whole process, the
 * fixture resets them before each test and restores the version afterwards. The last test queries
 * the real host.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/App.h"
#include "support/QtGTest.h"
#include "util/modVersion.h"

namespace {

// Answers queries from a map; a key that is absent yields nullopt, which is how a test plays a
// failed query.
class FakeSystem : public platform::SystemInfo {
 public:
  std::map<platform::SystemQuery, qint64> answers;
  std::optional<qint64> Query(platform::SystemQuery what) const override {
    const auto it = answers.find(what);
    if (it == answers.end()) return std::nullopt;
    return it->second;
  }
  static FakeSystem Of(qint64 major, qint64 minor, qint64 bug, qint64 cpu) {
    FakeSystem s;
    s.answers = {{platform::SystemQuery::MajorVersion, major},
                 {platform::SystemQuery::MinorVersion, minor},
                 {platform::SystemQuery::BugFixVersion, bug},
                 {platform::SystemQuery::ProcessorFamily, cpu}};
    return s;
  }
};

// Keeps a copy of App::VersionData, since some tests overwrite it.
class ModVersion : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = App::VersionData;
    App::DebugEventBuffer.clear();
    // Zero is not a generation that the system table expects, so FailedSystemQuery can tell that
    // no generation was worked out.
    modVersion::MacOSXGeneration = 0;
  }
  // The saved data must be back before Initialize runs, as that call recomputes modVersion's
  // globals from it for whichever test follows.
  void TearDown() override {
    App::VersionData = saved_;
    modVersion::Initialize(App::VersionData, FakeSystem::Of(6, 1, 0, 10));
  }
  static AppVersionData Version(qint64 major, qint64 minor, qint64 bug, qint64 nonRelease, qint64 stage) {
    AppVersionData v;
    v.MajorVersion = major;
    v.MinorVersion = minor;
    v.BugVersion = bug;
    v.NonReleaseVersion = nonRelease;
    v.StageCode = stage;
    return v;
  }
  AppVersionData saved_;
};

TEST_F(ModVersion, ThisBuild) {
  modVersion::Initialize(App::VersionData, FakeSystem::Of(6, 1, 0, 10));
  // The code packs the four numbers as 2 * 1000 + 5 * 100 + 5 * 10 + 4, and DVersion is that code
  // divided by 1000.
  EXPECT_EQ(modVersion::IVersion(), 2554);
  EXPECT_DOUBLE_EQ(modVersion::DVersion(), 2.554);
  EXPECT_EQ(modVersion::SVersion(), U("2.5.5.4"));
  EXPECT_EQ(modVersion::ReleaseStage(), U("Final"));
  EXPECT_TRUE(modVersion::FinalRelease);
  EXPECT_EQ(modVersion::SystemURLArgument, U("version=2.554&stage=3&environment=Linux"));
  EXPECT_TRUE(App::DebugEventBuffer.isEmpty());
}

TEST_F(ModVersion, NumberForms) {
  struct Case {
    qint64 major, minor, bug, nonRelease;
    qint64 code;
    const char* display;
    const char* decimal;
  };
  const Case cases[] = {
      {2, 12, 5, 4, 2954, "2.9.5.4", "2.954"}, {12, 0, 0, 0, 12000, "12.0", "12"},     {2, 5, 0, 0, 2500, "2.5", "2.5"},
      {2, 5, 3, 0, 2530, "2.5.3", "2.53"},     {2, 5, 0, 2, 2502, "2.5.0.2", "2.502"}, {3, 0, 0, 0, 3000, "3.0", "3"},
  };
  for (const auto& c : cases) {
    // App::VersionData is left untouched here, so the changing results prove that the numbers come
    // from the argument.
    modVersion::Initialize(Version(c.major, c.minor, c.bug, c.nonRelease, 3), FakeSystem::Of(6, 1, 0, 10));
    EXPECT_EQ(modVersion::IVersion(), c.code) << c.display;
    EXPECT_EQ(modVersion::SVersion(), U(c.display));
    EXPECT_EQ(modVersion::DoubleText(modVersion::DVersion()), U(c.decimal));
    EXPECT_EQ(modVersion::SystemURLArgument, U("version=") + U(c.decimal) + U("&stage=3&environment=Linux"));
  }
}

// Stage -1 counts as final like 3, yet the URL argument carries the raw code. The version is
// stored in App as well as passed, so code reading either one sees the same stage.
TEST_F(ModVersion, StageCodes) {
  App::VersionData = Version(2, 5, 5, 4, -1);
  modVersion::Initialize(App::VersionData, FakeSystem::Of(6, 1, 0, 10));
  EXPECT_TRUE(modVersion::FinalRelease);
  EXPECT_EQ(modVersion::ReleaseStage(), U("Final"));
  EXPECT_TRUE(modVersion::SystemURLArgument.contains(U("&stage=-1&")));

  const std::pair<qint64, const char*> named[] = {{0, "Development"}, {1, "Alpha"}, {2, "Beta"}};
  for (const auto& [code, name] : named) {
    App::VersionData = Version(2, 5, 5, 4, code);
    modVersion::Initialize(App::VersionData, FakeSystem::Of(6, 1, 0, 10));
    EXPECT_FALSE(modVersion::FinalRelease);
    EXPECT_EQ(modVersion::ReleaseStage(), U(name));
  }

  App::VersionData = Version(2, 5, 5, 4, 7);
  modVersion::Initialize(App::VersionData, FakeSystem::Of(6, 1, 0, 10));
  EXPECT_FALSE(modVersion::FinalRelease);
  EXPECT_TRUE(modVersion::SystemURLArgument.contains(U("&stage=7&")));
  EXPECT_EQ(modVersion::ReleaseStage(), U("Unknown"));
  EXPECT_EQ(modVersion::ReleaseStage(), U("Unknown"));
  // The list holds two equal entries, for the two ReleaseStage calls above; one message more or
  // less fails the test.
  EXPECT_EQ(App::DebugEventBuffer, QStringList(2, U("Error: Unknown stage code 7 detected")));
}

// Under major 10 the generation is the minor number, for 11 and 12 it is ten times the major, and
// the remaining rows, 10.16 among them, give 99999. Unlike SVersion, the system version text keeps
// its zeros, as in "13.0.0".
TEST_F(ModVersion, SystemFacts) {
  struct Case {
    qint64 major, minor, bug, cpu;
    const char* version;
    qint64 generation;
    const char* processor;
  };
  const Case cases[] = {
      {10, 9, 5, 10, "10.9.5", 9, "Intel"},      {10, 15, 7, 20, "10.15.7", 15, "Arm"},
      {11, 7, 10, 1, "11.7.10", 110, "68k"},     {12, 6, 0, 2, "12.6.0", 120, "PowerPC"},
      {13, 0, 0, 3, "13.0.0", 99999, "Unknown"}, {10, 16, 0, 10, "10.16.0", 99999, "Intel"},
      {6, 1, 0, 10, "6.1.0", 99999, "Intel"},
  };
  for (const auto& c : cases) {
    modVersion::Initialize(App::VersionData, FakeSystem::Of(c.major, c.minor, c.bug, c.cpu));
    EXPECT_EQ(modVersion::SystemVersion, U(c.version));
    EXPECT_EQ(modVersion::MacOSXGeneration, c.generation) << c.version;
    EXPECT_EQ(modVersion::SystemCPU, U(c.processor));
  }
}

// One missing answer spoils all the system facts: the processor reads "Unknown-Error" although its
// own query would have succeeded. The URL argument is still built, and a single message is logged.
TEST_F(ModVersion, FailedSystemQuery) {
  FakeSystem s = FakeSystem::Of(10, 15, 7, 10);
  s.answers.erase(platform::SystemQuery::BugFixVersion);
  modVersion::Initialize(App::VersionData, s);
  EXPECT_EQ(App::DebugEventBuffer, QStringList{U("Error: Gestalt(sysv) failed")});
  EXPECT_EQ(modVersion::SystemVersion, U("Unknown-Error"));
  EXPECT_EQ(modVersion::SystemCPU, U("Unknown-Error"));
  EXPECT_EQ(modVersion::MacOSXGeneration, 0);
  EXPECT_EQ(modVersion::SystemURLArgument, U("version=2.554&stage=3&environment=Linux"));
}

// Only the presence of an answer is checked, because the values depend on the machine running the
// test.
TEST_F(ModVersion, HostSystemAnswers) {
  platform::HostSystemInfo host;
  EXPECT_TRUE(host.Query(platform::SystemQuery::MajorVersion).has_value());
  EXPECT_TRUE(host.Query(platform::SystemQuery::ProcessorFamily).has_value());
}

}  // namespace
