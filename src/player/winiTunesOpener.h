#pragma once

// An invisible window with one HTML viewer, obtained when the player is launched while the service
// key is set. It loads nothing by itself; addresses that begin with "i" are handed to the desktop
// instead of being loaded.

#include <QString>
#include <QTextBrowser>
#include <QWidget>
#include <functional>

class winiTunesOpener : public QWidget {
  Q_OBJECT
 public:
  // The one window, created on first use.
  static winiTunesOpener* instance();
  // Deletes the window (tests, and the end of the run).
  static void Destroy();
  // Opens an address outside the program (the desktop's handler); tests replace it.
  static std::function<void(const QString& address)> OpenAddress;

  void Start();
  void OpenURL(const QString& address);
  QTextBrowser* HTMLViewer1() const { return viewer_; }
  // True stops the viewer from loading the address.
  bool HTMLViewer1_CancelLoad(QTextBrowser* viewer, const QString& address);

 protected:
  bool event(QEvent* e) override;

 private:
  winiTunesOpener();
  void Event_Open();
  void Event_Activate();

  QTextBrowser* viewer_;
};
