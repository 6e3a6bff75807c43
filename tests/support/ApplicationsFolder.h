#pragma once

// A folder of desktop entries that the program looks in for players to start while the object lives, in
// place of the desktop's folders.
//
//   testsupport::ApplicationsFolder apps;
//   apps.Write("player", "Exec=touch /tmp/started\nCategories=AudioVideo;Audio;Player;\n");

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "platform/DesktopPlayers.h"

namespace testsupport {

class ApplicationsFolder {
 public:
  ApplicationsFolder() : previous_(platform::DesktopPlayers::OverrideFolders({dir_.path()})) {}
  ~ApplicationsFolder() { platform::DesktopPlayers::OverrideFolders(previous_); }
  ApplicationsFolder(const ApplicationsFolder&) = delete;
  ApplicationsFolder& operator=(const ApplicationsFolder&) = delete;

  QString Path() const { return dir_.path(); }
  // `name`.desktop, an application with these lines after its group's heading.
  void Write(const QString& name, const QString& lines) const {
    QFile file(dir_.filePath(name + QStringLiteral(".desktop")));
    if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << file.fileName().toStdString();
    file.write("[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\n" + lines.toUtf8());
  }

 private:
  QTemporaryDir dir_;
  QStringList previous_;
};

}  // namespace testsupport
