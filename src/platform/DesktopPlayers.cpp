#include "platform/DesktopPlayers.h"

#include "platform/StartupNotice.h"

// GIO's headers name members "signals": the Qt keywords are off in this program.
#include <gio/gdesktopappinfo.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <memory>
#include <tuple>
#include <utility>

namespace platform::DesktopPlayers {

namespace {

// A desktop entry is a small text file; a larger one, or a folder of thousands, is not read whole.
constexpr qint64 kMaxEntryBytes = 1 << 20;
constexpr qsizetype kMaxEntriesPerFolder = 4096;
const QString kSuffix = QStringLiteral(".desktop");
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2");

struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, Unref>;

// The entry as GIO reads it: none when it is no application this system can run (GIO checks its type,
// that it is not hidden, and that its program is there).
AppInfo Load(const QString& file) {
  const QFileInfo info(file);
  if (!info.isFile() || info.size() > kMaxEntryBytes) return nullptr;
  return AppInfo(g_desktop_app_info_new_from_filename(QFile::encodeName(file).constData()));
}

QStringList List(gchar** list) {
  QStringList out;
  for (gchar** item = list; item && *item; ++item) out << QString::fromUtf8(*item);
  g_strfreev(list);
  return out;
}

// How well an entry fits as a music player: 0 it declares MPRIS, 1 an audio player, 2 an audio or video
// player; -1 no player, or one this desktop does not show.
int Fit(GDesktopAppInfo* app) {
  if (!g_app_info_should_show(G_APP_INFO(app))) return -1;
  for (const QString& interface : List(g_desktop_app_info_get_string_list(app, "Implements", nullptr)))
    if (interface == kMpris || interface.startsWith(kMpris + u'.')) return 0;
  const QStringList categories =
      QString::fromUtf8(g_desktop_app_info_get_categories(app)).split(u';', Qt::SkipEmptyParts);
  if (!categories.contains(QStringLiteral("Player"))) return -1;
  if (categories.contains(QStringLiteral("Audio"))) return 1;
  if (categories.contains(QStringLiteral("AudioVideo"))) return 2;
  return -1;
}

// The file of the entry of this name: the first folder that has it.
QString FileOf(const QString& name) {
  if (!ValidName(name)) return QString();
  for (const QString& folder : Folders()) {
    const QString file = folder + u'/' + name + kSuffix;
    if (QFileInfo(file).isFile()) return file;
  }
  return QString();
}

Launch Run(const QString& name, const QString& file, xcb_connection_t* display) {
  Launch out;
  out.entry = name;
  const AppInfo app = Load(file);
  if (!app) {
    out.outcome = Launch::Outcome::Failed;
    out.error = QStringLiteral("the desktop entry cannot be run: ") + file;
    return out;
  }
  GAppLaunchContext* context = StartupNotice::NewContext(display);
  GError* error = nullptr;
  const bool launched = g_app_info_launch(G_APP_INFO(app.get()), nullptr, context, &error);
  g_object_unref(context);
  out.outcome = launched ? Launch::Outcome::Launched : Launch::Outcome::Failed;
  if (error) {
    out.error = QString::fromUtf8(error->message);
    g_error_free(error);
  }
  return out;
}

Launch Find(const QString& preferred, bool anyInstalled, xcb_connection_t* display) {
  if (const QString file = FileOf(preferred); !file.isEmpty()) return Run(preferred, file, display);
  if (anyInstalled) {
    const QString first = Installed().value(0);
    if (!first.isEmpty()) return Run(first, FileOf(first), display);
  }
  return Launch{};
}

}  // namespace

bool ValidName(const QString& name) {
  static const QRegularExpression kName(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9._-]{0,254}")));
  return kName.match(name).hasMatch();
}

namespace {
QMutex gOverrideLock;
QStringList gOverride;
}  // namespace

QStringList OverrideFolders(const QStringList& folders) {
  QMutexLocker lock(&gOverrideLock);
  return std::exchange(gOverride, folders);
}

QStringList Folders() {
  {
    QMutexLocker lock(&gOverrideLock);
    if (!gOverride.isEmpty()) return gOverride;
  }
  QString home = qEnvironmentVariable("XDG_DATA_HOME");
  if (!QDir::isAbsolutePath(home)) home = QDir::homePath() + QStringLiteral("/.local/share");
  QStringList data;
  for (const QString& folder : qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(folder)) data << folder;
  if (data.isEmpty()) data = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
  QStringList folders;
  for (const QString& folder : QStringList{home} + data) {
    const QString applications = QDir::cleanPath(folder + QStringLiteral("/applications"));
    if (!folders.contains(applications)) folders << applications;
  }
  return folders;
}

QStringList Installed() {
  struct Found {
    int fit;
    qsizetype folder;
    QString name;
  };
  QList<Found> found;
  QStringList seen;  // an entry of a folder before hides one of the same name after it
  const QStringList folders = Folders();
  for (qsizetype f = 0; f < folders.size(); ++f) {
    const QStringList files = QDir(folders[f]).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
    for (const QString& file : files.mid(0, kMaxEntriesPerFolder)) {
      const QString name = file.chopped(kSuffix.size());
      if (seen.contains(name) || !ValidName(name)) continue;
      seen << name;
      const AppInfo app = Load(folders[f] + u'/' + file);
      const int fit = app ? Fit(app.get()) : -1;
      if (fit >= 0) found.append({fit, f, name});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.fit, a.folder) < std::tie(b.fit, b.folder);
  });
  QStringList names;
  for (const Found& entry : found) names << entry.name;
  return names;
}

void Start(const QString& preferred, bool anyInstalled, QObject* context, std::function<void(const Launch&)> done) {
  xcb_connection_t* display = StartupNotice::Display();
  QThreadPool::globalInstance()->start([preferred, anyInstalled, display, target = QPointer<QObject>(context), done] {
    const Launch launch = Find(preferred, anyInstalled, display);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, done, launch] {
          if (target) done(launch);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace platform::DesktopPlayers
