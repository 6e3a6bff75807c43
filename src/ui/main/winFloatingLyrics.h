#pragma once

// A small window above every other window that repeats the lyrics of the main window's view. It shares
// the main view's record and renders it anew each time the main view has shown lyrics, whether it is
// visible or not. Closing it disposes of it; the next use creates a new, hidden one.

#include <QPointer>
#include <QWidget>

class LyricsField;

class winFloatingLyrics : public QWidget {
  Q_OBJECT
 public:
  // The one instance, created hidden on first use (and again after the user closed it).
  static winFloatingLyrics* instance();
  // The instance when one exists; never creates one.
  static winFloatingLyrics* existing();

  LyricsField* MainLyricsView() const;
  // Takes the main view's record and renders it when it is ready; otherwise keeps what it shows.
  void ShowLyrics();

  static constexpr QSize kDesignSize{300, 320};

 protected:
  void Layout();
  void CreateControls();
  void _CreateControls0();
  void Event_Open();

 private:
  winFloatingLyrics();
  static QPointer<winFloatingLyrics> instance_;
};
