/*
 * Supplies the program's pictures, icon and notification sounds, and finds the folder and the
 * loadable modules they depend on. Pictures are drawn from SVG files built into the program and
 * cached, while sounds and the preferred icon are looked up in the folder that
 * BundleResources::Directory picks. A sound is checked once, when first asked for, and its player
 * is created only when it is first played, which is also when the sound module gets loaded.
 * Missing sounds come back as nullptr and unreadable pictures as null pixmaps, so callers have to
 * allow for both.
 */
#include "resources/BundleResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPluginLoader>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QUrl>
#include <memory>

#include "resources/SoundPlayer.h"
#include "util/DebugLog.h"

// The pictures are a resource of the static core library: pull them in explicitly.
static void InitPicturesResource() {
  // Qt's macro cannot be used inside a namespace, which is why this function stands outside the
  // ones below.
  Q_INIT_RESOURCE(pictures);
}

namespace {

// The picture drawn from its file at the size, sharp on the primary screen.
QPixmap Picture(const QString& file, const QString& name, int width, int height) {
  // Keyed by name and not by file, because one file serves several sizes: Quavero.svg is kept as
  // Quavero48, Quavero128 and Quavero256. A new size needs a new name, or the first size drawn
  // comes back. Entries are never redrawn, so they keep the pixel ratio of their first use; a
  // failed drawing is not cached.
  static QHash<QString, QPixmap> cache;
  const auto cached = cache.constFind(name);
  if (cached != cache.constEnd()) return *cached;
  InitPicturesResource();
  QSvgRenderer renderer(QStringLiteral(":/pictures/") + file + QStringLiteral(".svg"));
  if (!renderer.isValid()) return QPixmap();
  const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
  QPixmap pixmap(qRound(width * ratio), qRound(height * ratio));
  // A new pixmap's contents are undefined, so it is cleared before the SVG is drawn over it.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  renderer.render(&painter);
  painter.end();
  // Set after drawing, which works in device pixels. At ratio 1.5 a 16 by 16 picture is drawn on
  // 24 by 24 pixels and still takes up 16 by 16 in the layout.
  pixmap.setDevicePixelRatio(ratio);
  cache.insert(name, pixmap);
  return pixmap;
}

QPixmap Small(const QString& name) {
  return Picture(name, name, 16, 16);
}

// A RIFF/WAVE file with its format and data chunks: what the sound player can open.
bool IsWaveFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray head = file.read(12);
  if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") return false;
  bool format = false;
  while (true) {
    const QByteArray chunk = file.read(8);
    if (chunk.size() < 8) return false;
    // The size is little-endian: bytes 10 B1 02 00 (hex) give 176400. The top byte is widened to
    // unsigned first, so that shifting it by 24 cannot run into a sign bit.
    const quint32 size =
        quint8(chunk[4]) | quint8(chunk[5]) << 8 | quint8(chunk[6]) << 16 | quint32(quint8(chunk[7])) << 24;
    if (chunk.startsWith("fmt ")) format = true;
    // The format chunk has to come before the data, and an empty data chunk is refused.
    if (chunk.startsWith("data")) return format && size > 0;
    // Chunks are padded to an even length, so a size of 5 skips 6 bytes. The sum is 64-bit and
    // cannot wrap; a size reaching past the end leaves the next header short, which ends the loop.
    if (!file.seek(file.pos() + size + (size & 1))) return false;
  }
}

// Here loaded means looked for, not found: with permaSound null it records a failure, which is not
// tried again in this run. The slot owns the sound, so callers must not delete the pointer they
// get.
struct SoundSlot {
  bool loaded = false;
  std::unique_ptr<QVSound> permaSound;
};

QVSound* Sound(SoundSlot& slot, const QString& name) {
  if (slot.loaded) return slot.permaSound.get();
  slot.loaded = true;
  const QString folder = BundleResources::Directory();
  if (folder.isEmpty()) return nullptr;
  const QString path = QDir(folder).filePath(name + QStringLiteral(".wav"));
  if (IsWaveFile(path)) slot.permaSound = std::make_unique<QVSound>(path);
  return slot.permaSound.get();
}

QString SoundModulePath() {
#ifdef QV_BUILD_SOUND_MODULE
  return BundleResources::ModulePath(QStringLiteral("quavero-sound.so"), QStringLiteral(QV_BUILD_SOUND_MODULE));
#else
  return BundleResources::ModulePath(QStringLiteral("quavero-sound.so"));
#endif
}

// Loaded on the first sound and kept for the run; nullptr when it cannot load (said once in the log).
SoundPlayerFactory* SoundPlayers() {
  static bool tried = false;
  static SoundPlayerFactory* players = nullptr;
  if (tried) return players;
  tried = true;
  const QString path = SoundModulePath();
  // Destroying the loader at the end of this function does not unload the module, so the factory
  // pointer stays usable.
  QPluginLoader loader(path);
  QObject* module = loader.instance();
  players = qobject_cast<SoundPlayerFactory*>(module);
  if (!players)
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("Sound: cannot load ") + path + QStringLiteral(": ") +
                        (module ? QStringLiteral("it is not the sound player") : loader.errorString()));
  return players;
}

}  // namespace

void QVSound::Play() {
  if (!player_) {
    SoundPlayerFactory* players = SoundPlayers();
    if (!players) return;
    player_ = players->NewPlayer(path_, QCoreApplication::instance());
  }
  // Called by name, so play must be a slot or invokable method of the player; no declaration of
  // its class is needed here.
  QMetaObject::invokeMethod(player_, "play");
}

QPixmap Quavero48() {
  return Picture(QStringLiteral("Quavero"), QStringLiteral("Quavero48"), 48, 48);
}
QPixmap Quavero128() {
  return Picture(QStringLiteral("Quavero"), QStringLiteral("Quavero128"), 128, 128);
}
QPixmap Quavero256() {
  return Picture(QStringLiteral("Quavero"), QStringLiteral("Quavero256"), 256, 256);
}
QPixmap ControlRight() {
  return Small(QStringLiteral("ControlRight"));
}
QPixmap ControlLeft() {
  return Small(QStringLiteral("ControlLeft"));
}
QPixmap MusicIcon16() {
  return Small(QStringLiteral("MusicIcon16"));
}

QPixmap Caution32() {
  return Picture(QStringLiteral("Caution"), QStringLiteral("Caution32"), 32, 32);
}

QVSound* download_complete_sound() {
  static SoundSlot slot;
  return Sound(slot, QStringLiteral("download_complete_sound"));
}

QVSound* search_complete_sound() {
  static SoundSlot slot;
  return Sound(slot, QStringLiteral("search_complete_sound"));
}

QIcon ProgramIcon() {
  // The icon in use is the resources folder's App.svg, which the About window's hidden switch exchanges
  // with its spare; the bundled picture stands in when that file is missing or unreadable.
  const QString folder = BundleResources::Directory();
  if (!folder.isEmpty()) {
    const QString file = QDir(folder).filePath(QStringLiteral("App.svg"));
    // Validity is tested first because a QIcon made from a bad file reports no error. Nothing is
    // cached, so an exchanged App.svg shows up at the next call.
    if (QSvgRenderer(file).isValid()) return QIcon(file);
  }
  InitPicturesResource();
  return QIcon(QStringLiteral(":/pictures/Quavero.svg"));
}

namespace BundleResources {

QString FolderOverride;

namespace {
bool IsFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}
}  // namespace

QString Directory() {
  // An override replaces the search altogether: if it is not a folder the result is empty, with no
  // fallback to the usual places.
  if (!FolderOverride.isEmpty()) return IsFolder(FolderOverride) ? FolderOverride : QString();
  // Tried in order, first match wins: a program in /usr/bin looks in /usr/share/quavero before the
  // data folders.
  QStringList places = {QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quavero"))};
  for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    places.append(data + QStringLiteral("/quavero"));
#ifdef QV_BUILD_RESOURCES
  places.append(QStringLiteral(QV_BUILD_RESOURCES));
#endif
  for (const QString& place : places) {
    if (IsFolder(place)) return place;
  }
  return QString();
}

QString ModulePath(const QString& fileName, const QString& buildPath) {
  const QString program = QCoreApplication::applicationDirPath();
  QStringList places;
#ifdef QV_MODULES_FROM_PROGRAM
  places.append(QDir::cleanPath(program + u'/' + QStringLiteral(QV_MODULES_FROM_PROGRAM) + u'/' + fileName));
#endif
  places.append(program + u'/' + fileName);
  if (!buildPath.isEmpty()) places.append(buildPath);
  for (const QString& place : places) {
    if (QFileInfo::exists(place)) return place;
  }
  // None there: the loader's error names the place of an installation.
  return places.first();
}

}  // namespace BundleResources
