#pragma once

// What the search window needs of the window that hosts the program: its status line, its download
// queue, and showing a player track's own lyrics as the lyrics on show. The main window's accessor is
// registered here at start-up and whenever the main window is created; until one is registered every
// call does nothing.

#include <QString>
#include <functional>
#include <memory>

class Lyrics;
class iTunesStatus;

class SearchWindowHost {
 public:
  virtual ~SearchWindowHost() = default;

  virtual void ChangeStatus(const QString& text) = 0;
  // Queues an address for download; forTrack: the player track its lyrics are written into (none:
  // the track playing when it is fetched).
  virtual void AddQueue(const QString& url, const std::shared_ptr<iTunesStatus>& forTrack) = 0;
  // Shows the record as the lyrics on show, with the download controls idle.
  virtual void ShowPlayerLyrics(const std::shared_ptr<Lyrics>& record) = 0;
  // The player has left the tracks lyrics were being fetched for: the downloads queued or running for
  // any track but `playing` go, as their searches do (one whose lyrics are being acted on ends).
  virtual void LeaveTracksBut(const iTunesStatus& playing) { (void)playing; }

  // The registered host; one that does nothing while none is registered.
  static SearchWindowHost* Instance();
  // Registers the accessor; an empty one unregisters it.
  static void Register(std::function<SearchWindowHost*()> accessor);
};
