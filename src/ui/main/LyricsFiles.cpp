/*
 * Builds paths for items directly inside a folder and rejects names that would point elsewhere;
 * ArtistFolder puts the validated artist name through Child before it creates anything.
 */
#include "ui/main/LyricsFiles.h"

#include <QDir>
#include <QFileInfo>

#include "util/modMsg.h"
#include "util/modStr.h"

namespace LyricsFiles {

QString Child(const QString& folder, const QString& name) {
  if (folder.isEmpty() || name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') ||
      name.contains(QChar(0)))
    return QString();
  const QString child = QDir(folder).filePath(name);
  // Both sides are made absolute and cleaned, so a folder given with a trailing slash still
  // matches.
  if (QDir::cleanPath(QFileInfo(child).absolutePath()) != QDir::cleanPath(QDir(folder).absolutePath()))
    return QString();
  return child;
}

QString ArtistFolder(const QString& folder, const QString& artist, const ArtistFolderTexts& texts) {
  const QString child = Child(folder, modStr::ValidateAsFileName(artist, QString()));
  if (child.isEmpty()) {
    modMsg::SimpleError(texts.noItem);
    return QString();
  }
  const QFileInfo info(child);
  if (info.exists() && !info.isDir()) {
    modMsg::SimpleError(texts.notCreated,
                        QStringLiteral("既に“") + artist + QStringLiteral("”というファイルが存在しています。"));
    return QString();
  }
  // mkdir makes this one level only, so the parent must exist.
  if (!info.exists()) QDir(folder).mkdir(info.fileName());
  return child;
}

}  // namespace LyricsFiles
