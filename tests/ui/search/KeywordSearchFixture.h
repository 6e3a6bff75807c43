// The search window driven through its Search button against fixture sites and services on 127.0.0.1:
// what its tests share.

#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStringList>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "controls/QVSearchField.h"
#include "platform/KeyboardState.h"
#include "platform/ScreenSet.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "sites/SiteHosts.h"
#include "support/DialogScript.h"
#include "support/Fixtures.h"
#include "support/FreshState.h"
#include "support/HttpFixtureServer.h"
#include "support/OneScreen.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"

namespace keywordsearchtest {

using testsupport::HttpReply;
using testsupport::HttpRequest;
using testsupport::ReadFixture;
using testsupport::WaitUntil;

// SetUp points each of these hosts at the local server and TearDown clears the redirect again, so
// an engine that uses a further host needs it added here.
inline const QLatin1StringView kSiteHosts[] = {SiteHosts::kUtaMapHost, SiteHosts::kUtaNetHost,
                                               SiteHosts::kLyricsSearchEngineSearchHost, SiteHosts::kKashiGetLyricHost};

// Each test gets fresh main and search windows. SetUp puts the preferences, screens and host
// redirects in place before it creates them, and TearDown deletes the windows before it takes
// these away.
class KeywordSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    modPrefs::search_useExtraEngine = false;  // each test switches on the engines it drives
    App::DebugEventBuffer.clear();
    platform::UseScreens(&screens);
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, server.Url(QString()));
    main = winMain::instance();
    // With the queue stopped, a test can read the address that automatic detection adds from
    // PendingDownloads().
    main->QueueProcessor()->stop();
    window = winSearch::instance();
  }
  void TearDown() override {
    delete winSearch::existing();
    delete winMain::existing();
    for (const QLatin1StringView host : kSiteHosts) SiteHosts::SetTestOrigin(host, QString());
    // Tests install their own modifier source, which may refer to a local variable, so it must not
    // outlast the test.
    platform::SetModifierSource(nullptr);
    platform::UseScreens(nullptr);
    modPrefs::ResetToStaticDefaults();
  }

  // Sets all four fields, so an omitted argument empties its field: after Keywords(title), no
  // artist from an earlier call remains.
  void Keywords(const QString& title, const QString& artist = QString(), const QString& lyrics = QString(),
                const QString& tv = QString()) {
    window->FieldTitle()->SetText(title);
    window->FieldArtist()->SetText(artist);
    window->FieldLyrics()->SetText(lyrics);
    window->FieldTV()->SetText(tv);
  }
  // Runs a search as a program does and waits for the window to be idle again.
  bool SearchToEnd() {
    window->PushSearchButton();
    // False means that the wait ran out with the search still going.
    const bool ended = testsupport::WaitUntil([this] { return !window->IsSearching(); });
    // Its failures are told once it has ended.
    QCoreApplication::processEvents();
    return ended;
  }
  QStringList Targets() const {
    QStringList targets;
    // Lists what has arrived since the last ClearRequests(), path and query together.
    for (const testsupport::HttpRequest& request : server.Requests()) targets << QString::fromLatin1(request.target);
    return targets;
  }
  QStringList Titles() const {
    QStringList titles;
    for (const LyricsSearchResultRef& hit : window->SearchResultsList()->Model()) titles << hit->Title;
    return titles;
  }
  // Counts from SetUp on, across all searches of the test, so 1 after several searches means they
  // logged the line once between them.
  qint64 Logged(const QString& line) const { return App::DebugEventBuffer.count(line); }

  testsupport::DialogScript dialogs;
  testsupport::HttpFixtureServer server;
  testsupport::OneScreen screens;
  // Neither pointer may be used after TearDown, which deletes both windows.
  winMain* main = nullptr;
  winSearch* window = nullptr;
};

}  // namespace keywordsearchtest
