#pragma once

// A fresh search window for each test, with the main window's queue held still (so queued addresses
// can be read), known screens, scripted dialogs, and a browser that only records what it was asked
// to open.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/App.h"
#include "platform/KeyboardState.h"
#include "platform/ScreenSet.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/OneScreen.h"
#include "support/QtGTest.h"
#include "support/Wait.h"
#include "ui/main/winMain.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winIncrementalSearch.h"
#include "ui/search/winSearch.h"
#include "util/modVersion.h"

namespace searchwindowtest {

using testsupport::WaitUntil;

class SearchWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    platform::UseScreens(&screens);
    platform::SetModifierSource([this] { return modifiers; });
    previousBrowser_ = winSearch::OpenInBrowser;
    winSearch::OpenInBrowser = [this](const QString& url) { opened << url; };
    // As start-up does before any window opens: the application's side of the menus, which shows the
    // main window as the search window closes.
    _ApplicationAddMenuHandlers();
    main = winMain::instance();
    main->QueueProcessor()->stop();
    window = winSearch::instance();
  }
  void TearDown() override {
    delete winIncrementalSearch::existing();
    delete winSearch::existing();
    delete winMain::existing();
    winSearch::OpenInBrowser = previousBrowser_;
    platform::SetModifierSource(nullptr);
    platform::UseScreens(nullptr);
    modPrefs::ResetToStaticDefaults();
  }

  static LyricsSearchResultRef Hit(const QString& title, const QString& artist, qint64 rank,
                                   const QString& url = QString()) {
    auto hit = LyricsSearchResultRef::create();
    hit->Title = title;
    hit->Artist = artist;
    hit->Rank = rank;
    hit->Source = QStringLiteral("Fixture");
    hit->URL = url.isEmpty() ? QStringLiteral("https://lyrics.test/") + title : url;
    return hit;
  }
  ResultBox* List() const { return window->SearchResultsList(); }
  QStringList Column(qint64 column) const {
    QStringList cells;
    for (qint64 row = 0; row < List()->RowCount(); ++row) cells << List()->Cell(row, column);
    return cells;
  }
  // Addresses queued since the last ForgetQueued.
  QStringList Queued() const { return main->PendingDownloads().mid(queuedBase_); }
  void ForgetQueued() { queuedBase_ = main->PendingDownloads().size(); }

  testsupport::DialogScript dialogs;
  testsupport::OneScreen screens;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QStringList opened;
  winMain* main = nullptr;
  winSearch* window = nullptr;

 private:
  qsizetype queuedBase_ = 0;
  std::function<void(const QString&)> previousBrowser_;
};

}  // namespace searchwindowtest
