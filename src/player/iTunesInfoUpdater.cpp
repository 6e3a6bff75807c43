/*
 * Each timeout polls the player once, then schedules the next.
 */
#include "player/iTunesInfoUpdater.h"

#include "player/modiTunes.h"

iTunesInfoUpdater::iTunesInfoUpdater() {
  stop();
  setInterval(1000);
  setSingleShot(true);
  connect(this, &QTimer::timeout, this, &iTunesInfoUpdater::Event_Action);
}

void iTunesInfoUpdater::Event_Action() {
  modiTunes::UpdateStatus();
  // Read after the poll, so clearing Listening during it ends the chain.
  if (modiTunes::Listening) start();
}
