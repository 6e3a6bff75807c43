// The module quavero-sound: the completion sounds' player on Qt Multimedia.

#include <QObject>
#include <QSoundEffect>
#include <QUrl>

#include "resources/SoundPlayer.h"

namespace {

class SoundModule : public QObject, public SoundPlayerFactory {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QV_SOUND_PLAYER_IID)
  Q_INTERFACES(SoundPlayerFactory)

 public:
  QObject* NewPlayer(const QString& path, QObject* parent) override {
    auto* effect = new QSoundEffect(parent);
    effect->setSource(QUrl::fromLocalFile(path));
    return effect;
  }
};

}  // namespace

#include "SoundModule.moc"
