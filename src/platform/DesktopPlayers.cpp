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
#include <cstring>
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

QString Take(gchar* text) {
  const QString out = QString::fromUtf8(text);
  g_free(text);
  return out;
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

QList<Entry> InstalledEntries() {
  struct Found {
    int fit;
    qsizetype folder;
    Entry entry;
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
      if (fit >= 0) found.append({fit, f, {name, QString::fromUtf8(g_app_info_get_name(G_APP_INFO(app.get())))}});
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.fit, a.folder) < std::tie(b.fit, b.folder);
  });
  QList<Entry> entries;
  for (const Found& f : found) entries << f.entry;
  return entries;
}

QMutex gOverrideLock;
QStringList gOverride;
std::optional<QStringList> gDefaults;

// The desktop's own application for audio, as GIO tells it: its default for MP3, then for FLAC.
QStringList DefaultAudio() {
  {
    QMutexLocker lock(&gOverrideLock);
    if (gDefaults) return *gDefaults;
  }
  QStringList names;
  for (const char* type : {"audio/mpeg", "audio/flac"}) {
    GAppInfo* info = g_app_info_get_default_for_type(type, FALSE);
    if (!info) continue;
    const QString id = QString::fromUtf8(g_app_info_get_id(info));
    g_object_unref(info);
    if (id.endsWith(kSuffix) && !names.contains(id.chopped(kSuffix.size()))) names << id.chopped(kSuffix.size());
  }
  return names;
}

Candidates Find(const QString& last, const QStringList& excluded) {
  const QList<Entry> installed = InstalledEntries();
  const auto installedEntry = [&](const QString& name) -> std::optional<Entry> {
    const auto it = std::find_if(installed.begin(), installed.end(), [&](const Entry& e) { return e.name == name; });
    return it == installed.end() ? std::nullopt : std::optional<Entry>(*it);
  };
  Candidates out;
  QStringList taken = excluded;
  if (!taken.contains(last)) {
    out.last = installedEntry(last);
    if (out.last) taken << last;
  }
  for (const QString& name : DefaultAudio()) {
    if (taken.contains(name)) continue;
    if (const std::optional<Entry> entry = installedEntry(name)) {
      out.defaults << *entry;
      taken << name;
    }
  }
  for (const Entry& entry : installed)
    if (!taken.contains(entry.name)) out.others << entry;
  return out;
}

// What the players that are known to speak MPRIS only with something the user adds need, by the name of
// the program their entries run.
AddOn AddOnOf(const QString& program) {
  const struct {
    const char* program;
    AddOn::Kind kind;
    const char* name;
  } known[] = {
      {"mpv", AddOn::Kind::Package, "mpv-mpris"},
      {"quodlibet", AddOn::Kind::Plugin, "MPRIS D-Bus Support"},
      {"audacious", AddOn::Kind::Plugin, "MPRIS 2 Server"},
  };
  for (const auto& k : known)
    if (program == QLatin1String(k.program)) return {k.kind, QString::fromLatin1(k.name)};
  return {};
}

// The entry's program line with its field codes filled in for a start without files, split by the
// rules of desktop entries (those of a shell's words, as GLib reads them: no shell runs it); empty
// when it cannot be read.
QStringList Arguments(GDesktopAppInfo* app, const QString& file, QString* error) {
  const char* exec = g_app_info_get_commandline(G_APP_INFO(app));
  if (!exec) return {};
  const auto quoted = [](const QByteArray& value) { return Take(g_shell_quote(value.constData())).toUtf8(); };
  QByteArray line;
  for (const char* p = exec; *p; ++p) {
    if (p[0] != '%' || !p[1]) {
      line += *p;
      continue;
    }
    switch (*++p) {
      case '%': line += '%'; break;
      case 'i':
        if (const QString icon = Take(g_desktop_app_info_get_string(app, "Icon")); !icon.isEmpty())
          line += "--icon " + quoted(icon.toUtf8());
        break;
      case 'c': line += quoted(QByteArray(g_app_info_get_name(G_APP_INFO(app)))); break;
      case 'k': line += quoted(QFile::encodeName(file)); break;
      default: break;  // files and addresses (there are none), and the codes no longer used
    }
  }
  gint argc = 0;
  gchar** argv = nullptr;
  GError* failure = nullptr;
  if (!g_shell_parse_argv(line.constData(), &argc, &argv, &failure)) {
    if (error) *error = QStringLiteral("its program line cannot be read: ") + QString::fromUtf8(failure->message);
    g_error_free(failure);
    return {};
  }
  return List(argv);
}

}  // namespace

// Starts the player off the main thread and hands its process to the main thread to be heard.
struct Spawner {
  struct Result {
    Launch launch;
    ApplicationProcess::Started started;
  };

  static Result Run(const QString& name, xcb_connection_t* display) {
    Result out;
    out.launch.entry.name = name;
    const QString file = FileOf(name);
    const AppInfo app = file.isEmpty() ? nullptr : Load(file);
    if (file.isEmpty()) return out;  // not installed (any more)
    out.launch.outcome = Launch::Outcome::Failed;
    if (!app) {
      out.launch.error = QStringLiteral("the desktop entry cannot be run: ") + file;
      return out;
    }
    out.launch.entry.title = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(app.get())));
    const QStringList arguments = Arguments(app.get(), file, &out.launch.error);
    if (arguments.isEmpty()) {
      if (out.launch.error.isEmpty()) out.launch.error = QStringLiteral("its program line is empty: ") + file;
      return out;
    }
    const QString programName = QFileInfo(arguments.first()).fileName();
    out.launch.addOn = AddOnOf(programName);
    const QString program = arguments.first().contains(u'/')
                                ? arguments.first()
                                : Take(g_find_program_in_path(QFile::encodeName(arguments.first()).constData()));
    if (program.isEmpty()) {
      out.launch.error = QStringLiteral("its program is not there: ") + arguments.first();
      return out;
    }

    // The environment a launch of this desktop gives: the program's own, without its start-up tokens,
    // with the launch's own where the entry asks for startup notification.
    GAppLaunchContext* context = StartupNotice::NewContext(display);
    QList<QByteArray> environment;
    for (const QString& entry : List(g_app_launch_context_get_environment(context))) environment << entry.toLocal8Bit();
    QByteArray startupId;
    if (g_desktop_app_info_get_boolean(app.get(), "StartupNotify")) {
      startupId = QByteArray(
          Take(g_app_launch_context_get_startup_notify_id(context, G_APP_INFO(app.get()), nullptr)).toUtf8());
      if (!startupId.isEmpty()) environment << "DESKTOP_STARTUP_ID=" + startupId;
    }
    QByteArray folder = Take(g_desktop_app_info_get_string(app.get(), "Path")).toLocal8Bit();
    if (folder.isEmpty()) folder = QFile::encodeName(QDir::homePath());

    QList<QByteArray> argv;
    for (const QString& a : arguments) argv << a.toLocal8Bit();
    int error = 0;
    out.started = ApplicationProcess::Start(QFile::encodeName(program), argv, environment, folder, programName, &error);
    if (out.started.pid == 0) {
      if (!startupId.isEmpty()) g_app_launch_context_launch_failed(context, startupId.constData());
      g_object_unref(context);
      out.launch.error = QStringLiteral("it could not be started: ") + QString::fromLocal8Bit(std::strerror(error));
      return out;
    }
    g_object_unref(context);
    out.launch.outcome = Launch::Outcome::Launched;
    return out;
  }
};

bool ValidName(const QString& name) {
  static const QRegularExpression kName(
      QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_][A-Za-z0-9._-]{0,254}")));
  return kName.match(name).hasMatch();
}

QStringList OverrideFolders(const QStringList& folders) {
  QMutexLocker lock(&gOverrideLock);
  return std::exchange(gOverride, folders);
}

std::optional<QStringList> OverrideDefaults(const std::optional<QStringList>& entries) {
  QMutexLocker lock(&gOverrideLock);
  return std::exchange(gDefaults, entries);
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
  QStringList names;
  for (const Entry& entry : InstalledEntries()) names << entry.name;
  return names;
}

namespace {

// Runs `work` off the calling thread and hands its result to `done` on the main thread, unless `context`
// is gone by then; `orphan` gets the result instead then.
template <typename Result>
void OffThread(QObject* context, std::function<Result()> work, std::function<void(const Result&)> done,
               std::function<void(const Result&)> orphan = {}) {
  QThreadPool::globalInstance()->start([target = QPointer<QObject>(context), work, done, orphan] {
    const Result result = work();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, done, orphan, result] {
          if (target)
            done(result);
          else if (orphan)
            orphan(result);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace

void FindCandidates(const QString& last, const QStringList& excluded, QObject* context,
                    std::function<void(const Candidates&)> done) {
  OffThread<Candidates>(
      context, [last, excluded] { return Find(last, excluded); }, std::move(done));
}

void FindTitle(const QString& name, QObject* context, std::function<void(const QString&)> done) {
  OffThread<QString>(
      context,
      [name]() -> QString {
        const QString file = ValidName(name) ? FileOf(name) : QString();
        const AppInfo app = file.isEmpty() ? nullptr : Load(file);
        return app ? QString::fromUtf8(g_app_info_get_name(G_APP_INFO(app.get()))) : QString();
      },
      std::move(done));
}

void Start(const QString& name, QObject* context, std::function<void(const Launch&)> done) {
  xcb_connection_t* display = StartupNotice::Display();
  OffThread<Spawner::Result>(
      context, [name, display] { return Spawner::Run(name, display); },
      [done](const Spawner::Result& result) {
        Launch launch = result.launch;
        launch.process = ApplicationProcess::Hear(result.started);
        if (launch.process && launch.outcome != Launch::Outcome::Launched) launch.process->LetGo();
        done(launch);
      },
      [](const Spawner::Result& result) {
        if (ApplicationProcess* process = ApplicationProcess::Hear(result.started)) process->LetGo();
      });
}

}  // namespace platform::DesktopPlayers
