#pragma once

// A fresh main window for each test, built from the default preferences on known screens, with a
// search window that records what the main window asks of it and a quit call that only counts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <ostream>

#include "app/App.h"
#include "controls/LyricsField.h"
#include "platform/ScreenSet.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchWindowLink.h"
#include "support/DialogScript.h"
#include "support/FreshState.h"
#include "support/OneScreen.h"
#include "support/QtGTest.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "util/modStr.h"
#include "util/modVersion.h"

inline void PrintTo(const QRect& r, std::ostream* os) {
  *os << "QRect(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ')';
}

namespace mainwindowtest {

class FakeSearchWindow : public SearchWindowLink {
 public:
  bool autoSearch = false;
  QStringList calls;  // in order: "title:…", "artist:…", "search", "show"

  bool CooperationSearches() const override { return autoSearch; }
  QString SearchOptimization(const QString& text) const override { return text.section(QLatin1Char(' '), 0, 0); }
  void SetTitleField(const QString& text) override { calls.append(QStringLiteral("title:") + text); }
  void SetArtistField(const QString& text) override { calls.append(QStringLiteral("artist:") + text); }
  void PushSearchButton() override { calls.append(QStringLiteral("search")); }
  void Show() override { calls.append(QStringLiteral("show")); }
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetPrefsAndLog();
    App::CurrentWindow.clear();
    platform::UseScreens(&screens);
    previousQuit_ = winMain::QuitApplication;
    winMain::QuitApplication = [this] { ++quits; };
    SearchWindowLink::Register([this]() -> SearchWindowLink* { return &search; });
    modiTunes::SearchWindow.toggleOn = true;
  }
  void TearDown() override {
    delete winFloatingLyrics::existing();
    delete winMain::existing();
    SearchWindowLink::Register({});
    modiTunes::SearchWindow.toggleOn = false;
    winMain::QuitApplication = previousQuit_;
    platform::UseScreens(nullptr);
    modPrefs::ResetToStaticDefaults();
  }

  // Puts a ready record into the main view and renders it, as a finished download does.
  static void ShowRecord(winMain* w, const QString& title, const QString& artist, const QString& lyrics) {
    Lyrics& record = *w->MainLyrics()->LyricsData;
    record.Title = title;
    record.Artist = artist;
    record.Credit = QStringLiteral("作詞　") + artist;
    record.LyricsText = lyrics;
    record.Source = QStringLiteral("歌ネット");
    record.Ready = true;
    w->MainLyrics()->ShowLyrics();
  }

  bool Logged(const QString& line) const { return App::DebugEventBuffer.contains(line); }

  testsupport::DialogScript dialogs;
  FakeSearchWindow search;
  testsupport::OneScreen screens;
  int quits = 0;

 private:
  std::function<void()> previousQuit_;
};

// A known lyrics site and a site outside the site table.
inline const QString kKnownPage = QStringLiteral("https://www.uta-net.com/song/123456/");
inline const QString kUnknownPage = QStringLiteral("https://lyrics.example.org/song/1");

}  // namespace mainwindowtest
