// The player-scripts installer: copies the program's scripts folder into the user's data folder,
// copies it afresh, or removes it, as the user chooses; and the resources folder they come from.

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/App.h"
#include "player/modiTunes.h"
#include "resources/BundleResources.h"
#include "util/IOException.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace {

bool IsFolder(const QString& path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

QString Child(const QString& folder, const QString& name) {
  return QDir(folder).filePath(name);
}

void MakeFolder(const QString& path) {
  if (!QFileInfo::exists(path) && !QDir().mkpath(path)) throw IOException(path, QStringLiteral("cannot create"));
}

void DeleteFolder(const QString& path) {
  if (QFileInfo::exists(path) && !QDir(path).removeRecursively())
    throw IOException(path, QStringLiteral("cannot delete"));
}

// The destination becomes a copy of the source folder, file permissions included.
void CopyFolder(const QString& source, const QString& destination) {
  MakeFolder(destination);
  const QDir from(source);
  for (const QFileInfo& item : from.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
    const QString target = Child(destination, item.fileName());
    if (item.isDir() && !item.isSymLink()) {
      CopyFolder(item.filePath(), target);
    } else if (!QFile::copy(item.filePath(), target)) {
      throw IOException(target, QStringLiteral("cannot copy from ") + item.filePath());
    }
  }
}

// The folder as the user knows it: the home folder written "~".
QString Shown(const QString& path) {
  const QString home = QDir::homePath();
  QString native = QDir::toNativeSeparators(path);
  if (path.startsWith(home + u'/')) native = u'~' + QDir::toNativeSeparators(path.mid(home.size()));
  return native;
}

}  // namespace

QString App::GetResourcesDirectory() {
  return BundleResources::Directory();
}

bool App::_iTunesScripts_Action() {
  const QString reinstall = QStringLiteral("Quaveroを再インストールしてください。");
  const QString resources = GetResourcesDirectory();
  if (!IsFolder(resources)) {
    modMsg::SimpleError(QStringLiteral("Resourcesフォルダが見つかりませんでした。"), reinstall);
    return true;
  }
  const QString set = Child(resources, modiTunes::ScriptsProductName());
  if (!IsFolder(set)) {
    modMsg::SimpleError(QStringLiteral("Resources/") + modiTunes::ScriptsProductName() +
                            QStringLiteral("フォルダが見つかりませんでした。"),
                        reinstall);
    return true;
  }
  const QString source = Child(set, QStringLiteral("Quavero"));
  if (!IsFolder(source)) {
    modMsg::SimpleError(QStringLiteral("Quaveroフォルダが見つかりませんでした。"), reinstall);
    return true;
  }
  // The user's data folder of the program stands where the player's Library folder stands elsewhere.
  const QString library = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (!library.isEmpty()) QDir().mkpath(library);
  if (!IsFolder(library)) {
    modMsg::SimpleError(Shown(library) + QStringLiteral("にアクセスできませんでした。"));
    return true;
  }
  // Its "scripts" folder holds the add-on; it stays when the add-on is removed or the user cancels.
  const QString scripts = Child(library, QStringLiteral("scripts"));
  MakeFolder(scripts);
  const QString destination = Child(scripts, QStringLiteral("Quavero"));
  const bool installed = QFileInfo::exists(destination);

  using Response = modMsg::iTunesScriptsInstallerResponse;
  switch (modMsg::iTunesScriptsInstallerConfirmation(installed, QDir::toNativeSeparators(destination))) {
    case Response::Install:
    case Response::Reinstall:
      DeleteFolder(destination);
      CopyFolder(source, destination);
      // Players have no script menu here: the user runs the scripts from their folder or binds them
      // to keys, and a key binding wants the whole path.
      modMsg::SimpleNotification(
          modiTunes::ScriptsProductCaption() + QStringLiteral("のインストールが完了しました。"),
          QStringLiteral("スクリプトは次のフォルダにあります。") + modStr::NL + QDir::toNativeSeparators(destination) +
              modStr::NL + modStr::NL +
              QStringLiteral("端末から実行するか、デスクトップのキーボードショートカットの設定（または") +
              modiTunes::ProductName() +
              QStringLiteral("のキー設定）で、スクリプトのフルパスをキーに割り当ててお使いください。"
                             "たとえば “quavero-cooperation.sh on” で") +
              modiTunes::ProductName() + QStringLiteral("との連携を始めます。") + modStr::NL +
              QStringLiteral("各機能の詳細はヘルプをご覧ください。"));
      break;
    case Response::Uninstall:
      DeleteFolder(destination);
      modMsg::SimpleNotification(modiTunes::ScriptsProductCaption() +
                                 QStringLiteral("のアンインストールが完了しました。"));
      break;
    case Response::Cancel: break;
  }
  return true;
}
