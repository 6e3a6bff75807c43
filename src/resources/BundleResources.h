#pragma once

// The pictures and sounds the program carries: the program's icon in three sizes, three small control
// pictures and the two completion sounds (the toolbar's pictures are the toolbar's own). Each accessor is named
// after its resource. A picture is read once and shared; a missing one (a null pixmap) is looked for
// again at the next call. A sound is looked for once per run: a missing or unreadable file stays
// missing (nullptr) for the rest of the run.

#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QString>

// A sound file of the resources folder; its player is made on the first Play.
class QVSound {
 public:
  explicit QVSound(const QString& path) : path_(path) {}
  QVSound(const QVSound&) = delete;
  QVSound& operator=(const QVSound&) = delete;
  QString Path() const { return path_; }
  void Play();

 private:
  QString path_;
  QPointer<QObject> player_;  // belongs to the application object
};

QPixmap Quavero48();
QPixmap Quavero128();
QPixmap Quavero256();
QPixmap ControlRight();
QPixmap ControlLeft();
QPixmap MusicIcon16();
// The caution sign beside a notice.
QPixmap Caution32();

QVSound* download_complete_sound();
QVSound* search_complete_sound();

// The program's icon for windows and the desktop (every size drawn from the one picture): the icon file
// in use in the resources folder, read when asked (the program asks once, at start).
QIcon ProgramIcon();

namespace BundleResources {
// Where the resources folder is looked for first; empty: found beside the program (tests point it
// elsewhere). App::ResourcesFolderOverride.
extern QString FolderOverride;
// The folder of the program's resources (player scripts, sounds); empty when none is found.
QString Directory();
// Where the run-time module of that file name is loaded from: the program's folder among the
// libraries of an installation, else beside the program, else `buildPath` (the build tree's, for a
// program run from elsewhere in it) when given.
QString ModulePath(const QString& fileName, const QString& buildPath = QString());
}  // namespace BundleResources
