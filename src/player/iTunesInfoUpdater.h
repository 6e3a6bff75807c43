#pragma once

// The player poll timer: single shot, re-armed after every poll with the period the probe chose.

#include <QTimer>

class iTunesInfoUpdater : public QTimer {
  Q_OBJECT
 public:
  iTunesInfoUpdater();
  void Event_Action();
};
