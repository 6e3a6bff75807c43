#pragma once

// The completion sounds are played through Qt Multimedia, built apart as the module quavero-sound: the
// sound system's libraries are loaded when a sound first plays, not at every start.

#include <QObject>
#include <QString>
#include <QtPlugin>

class SoundPlayerFactory {
 public:
  virtual ~SoundPlayerFactory() = default;
  // A player of the wave file, owned by `parent`; its slot play() plays it from the start.
  virtual QObject* NewPlayer(const QString& path, QObject* parent) = 0;
};

#define QV_SOUND_PLAYER_IID "app.quavero.SoundPlayerFactory/1"
Q_DECLARE_INTERFACE(SoundPlayerFactory, QV_SOUND_PLAYER_IID)
