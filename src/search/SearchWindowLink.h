#pragma once

// What the main window needs of the search window: its automatic search, its keyword fields and
// Search button, and showing it. The search window registers an accessor here that returns its one
// instance (creating it on first use); until one is registered, nothing answers: showing or searching
// does nothing. Whether cooperation is on is the player bridge's to answer
// (modiTunes::CooperationToggleOn).

#include <QString>
#include <functional>

class SearchWindowLink {
 public:
  virtual ~SearchWindowLink() = default;

  // The cooperation's automatic-search check box.
  virtual bool CooperationSearches() const = 0;
  // A title or artist simplified into a search keyword.
  virtual QString SearchOptimization(const QString& text) const = 0;
  // Fill the title and artist fields as code does, keeping their placeholder logic right.
  virtual void SetTitleField(const QString& text) = 0;
  virtual void SetArtistField(const QString& text) = 0;
  // Push the Search button: its action runs at once.
  virtual void PushSearchButton() = 0;
  // Show the window and bring it to the front.
  virtual void Show() = 0;
  // Switch following the player on or off.
  virtual void SetCooperation(bool /*on*/) {}
  // Fill the keyword fields and search, then show the window (a request from outside).
  virtual void Search(const QString& /*title*/, const QString& /*artist*/, const QString& /*lyrics*/,
                      const QString& /*tv*/) {}
  // The preferences were applied: refresh what the window shows of them.
  virtual void ApplyPrefs() {}
  // Make the cooperation handle the player's current track anew at its next tick (an option that
  // changes how a track is handled was switched).
  virtual void ForgetPlayerTrack() {}
  // Redraw the window at once.
  virtual void Refresh() {}
  // The program quits: store the window's state and close it.
  virtual void CloseForQuit() {}

  // The search window's instance, created on first use; none while no accessor is registered.
  static SearchWindowLink* Instance();
  // Registers the accessor; an empty one unregisters it.
  static void Register(std::function<SearchWindowLink*()> accessor);
};
