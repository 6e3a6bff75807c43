#pragma once

// What the actions after a download need of the window that shows the lyrics: its outputs, each the
// command the user can also give by hand there, dialogs included, working on the text the window shows,
// and its status line. The write into the player's track is the downloader's own, from the record. The
// main window implements it; its accessor is registered here at start-up and whenever the main window is
// created, and creates the window on first use. While none is registered the actions have nowhere to go
// and none runs.

#include <QString>
#include <functional>

class DownloadOutputs {
 public:
  virtual ~DownloadOutputs() = default;

  virtual void DoCopy() = 0;
  // saveAs: ask for the place in a save dialog (after a download: the plain save).
  virtual void DoSave(bool saveAs) = 0;
  virtual void DoiPod() = 0;
  // preview: lay the pages out for the print preview (after a download: printing).
  virtual void DoPrint(bool preview) = 0;
  // The window's status line, for what the actions after a download did and did not do, and why.
  virtual void ChangeStatus(const QString& text) = 0;

  // The registered window (created on first use); none while no accessor is registered.
  static DownloadOutputs* Instance();
  // Registers the accessor; an empty one unregisters it.
  static void Register(std::function<DownloadOutputs*()> accessor);
};
