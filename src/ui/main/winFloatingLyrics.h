#pragma once

// A small window above every other window that repeats the lyrics of the main window's view. It shares
// the main view's record and renders it anew each time the main view has shown lyrics; while it is hidden
// it keeps them as they were and renders them when it shows or its view is asked for, so that a hidden
// window costs a download nothing. Closing it disposes of it; the next use creates a new, hidden one.

#include <QPointer>
#include <QWidget>
#include <memory>

class LyricsField;
class Lyrics;

class winFloatingLyrics : public QWidget {
  Q_OBJECT
 public:
  // The one instance, created hidden on first use (and again after the user closed it).
  static winFloatingLyrics* instance();
  // The instance when one exists; never creates one.
  static winFloatingLyrics* existing();

  // The view, with the lyrics it is behind on rendered first.
  LyricsField* MainLyricsView() const;
  // Takes the main view's record and renders it when it is ready; otherwise keeps what it shows.
  void ShowLyrics();

  static constexpr QSize kDesignSize{300, 320};

 protected:
  void Layout();
  void CreateControls();
  void _CreateControls0();
  void Event_Open();
  void showEvent(QShowEvent* event) override;

 private:
  winFloatingLyrics();
  LyricsField* View() const;
  void CatchUp() const;
  // What the main view showed last while this window was hidden, as it was then; none once rendered.
  mutable std::shared_ptr<Lyrics> behind_;
  static QPointer<winFloatingLyrics> instance_;
};
