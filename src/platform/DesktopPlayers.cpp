#include "platform/DesktopPlayers.h"

#include "platform/ChildSpawn.h"
#include "platform/StartupNotice.h"

// GIO's headers name members "signals": the Qt keywords are off in this program.
#include <fcntl.h>
#include <gio/gdesktopappinfo.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace platform::DesktopPlayers {

namespace {

// A desktop entry is a small text file; a larger one, or a folder of thousands, is not read whole.
constexpr qint64 kMaxEntryBytes = 1 << 20;
constexpr qsizetype kMaxEntriesPerFolder = 4096;
const QString kSuffix = QStringLiteral(".desktop");
const QString kMpris = QStringLiteral("org.mpris.MediaPlayer2");
// Of what a player writes while it is heard, only the end is kept, and of that a few lines are told.
constexpr qsizetype kKeptBytes = 4096;
constexpr qsizetype kToldLines = 10;
constexpr qsizetype kToldLineLength = 240;
// After the player's end, how long the end of its output is waited for: something it started may hold it.
constexpr int kOutputGraceMs = 300;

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

// A descriptor moved above the ones a child is given, so that no two of them meet; closed on exec.
int High(int fd) {
  if (fd < 0) return fd;
  const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, 16);
  ::close(fd);
  return high;
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int ProcessDescriptor(pid_t pid) {
  return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

// Starts `program` as a desktop starts an application: in a session of its own (a terminal's keys and
// its closing do not reach it), every signal as the program sets it, descriptors `given` (source,
// number) and no other, in `folder`. Answers the process, or 0 with the system's error number.
pid_t Spawn(const QByteArray& program, const QList<QByteArray>& arguments, const QList<QByteArray>& environment,
            const QList<std::pair<int, int>>& given, const QByteArray& folder, int* error) {
  SpawnOptions options;
  options.descriptors = given;
  options.closeOthers = true;
  options.folder = folder;
  options.ownSession = true;
  options.everySignalDefault = true;
  return platform::Spawn(program, arguments, environment, options, error);
}

// Where a player's output goes once nobody hears it: the user's journal, under the program's name, where
// there is one; else nowhere.
int Sink(const QString& program) {
  const int journal = sd_journal_stream_fd(program.toUtf8().constData(), LOG_INFO, 0);
  if (journal >= 0) return High(journal);
  return High(::open("/dev/null", O_WRONLY | O_CLOEXEC));
}

}  // namespace

// Starts the player off the main thread and hands its process to the main thread to be heard.
struct Spawner {
  struct Result {
    Launch launch;
    pid_t pid = 0, tee = 0;
    int pidfd = -1, teePidfd = -1, said = -1;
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
    int output[2] = {-1, -1};
    int said[2] = {-1, -1};
    int sink = Sink(programName);
    // What the player writes goes through tee: on to the journal (or nowhere), and to the program while
    // it hears. tee outlives the program and goes on when the program stops hearing it.
    const QString tee = QStandardPaths::findExecutable(QStringLiteral("tee"));
    pid_t teePid = 0;
    if (!tee.isEmpty() && ::pipe2(output, O_CLOEXEC) == 0 && ::pipe2(said, O_CLOEXEC) == 0) {
      for (int* fd : {&output[0], &output[1], &said[0], &said[1]}) *fd = High(*fd);
      teePid = Spawn(QFile::encodeName(tee), {"tee", "-p", "/dev/fd/3"}, environment,
                     {{output[0], 0}, {sink, 1}, {-1, 2}, {said[1], 3}}, "/", &error);
    }
    if (teePid == 0) {
      // Without tee the output goes straight where it would go on, and nothing of it is told.
      for (int* fd : {&output[0], &output[1], &said[0], &said[1]}) Close(*fd);
      output[1] = sink;
      sink = -1;
    }
    const pid_t pid =
        Spawn(QFile::encodeName(program), argv, environment, {{-1, 0}, {output[1], 1}, {output[1], 2}}, folder, &error);
    for (int* fd : {&output[0], &output[1], &said[1], &sink}) Close(*fd);
    if (pid == 0) {
      if (!startupId.isEmpty()) g_app_launch_context_launch_failed(context, startupId.constData());
      g_object_unref(context);
      Close(said[0]);
      out.tee = teePid;
      out.teePidfd = teePid ? ProcessDescriptor(teePid) : -1;
      out.launch.error = QStringLiteral("it could not be started: ") + QString::fromLocal8Bit(std::strerror(error));
      return out;
    }
    g_object_unref(context);
    if (said[0] >= 0) ::fcntl(said[0], F_SETFL, ::fcntl(said[0], F_GETFL) | O_NONBLOCK);
    out.launch.outcome = Launch::Outcome::Launched;
    out.pid = pid;
    out.pidfd = ProcessDescriptor(pid);
    out.tee = teePid;
    out.teePidfd = teePid ? ProcessDescriptor(teePid) : -1;
    out.said = said[0];
    return out;
  }

  // On the main thread.
  static Process* Hear(const Result& r) {
    if (r.pid == 0 && r.tee == 0) return nullptr;
    return new Process(r.pid, r.pidfd, r.tee, r.teePidfd, r.said);
  }
};

Process::Process(qint64 pid, int pidfd, qint64 teePid, int teePidfd, int said)
    : QObject(QCoreApplication::instance()),
      pid_(pid),
      pidfd_(pidfd),
      teePid_(teePid),
      teePidfd_(teePidfd),
      said_(said) {
  if (pid_ > 0 && pidfd_ >= 0) {
    end_ = new QSocketNotifier(pidfd_, QSocketNotifier::Read, this);
    connect(end_, &QSocketNotifier::activated, this, &Process::Reap);
  }
  if (teePid_ > 0 && teePidfd_ >= 0) {
    teeEnd_ = new QSocketNotifier(teePidfd_, QSocketNotifier::Read, this);
    connect(teeEnd_, &QSocketNotifier::activated, this, &Process::ReapTee);
  }
  if ((pid_ > 0 && pidfd_ < 0) || (teePid_ > 0 && teePidfd_ < 0)) {
    endPoll_ = new QTimer(this);
    connect(endPoll_, &QTimer::timeout, this, [this] {
      Reap();
      ReapTee();
    });
    endPoll_->start(50);
  }
  if (said_ >= 0) {
    reader_ = new QSocketNotifier(said_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &Process::Read);
  }
  if (pid_ == 0) LetGo();  // only tee was left to reap
}

Process::~Process() {
  for (int* fd : {&pidfd_, &teePidfd_, &said_}) Close(*fd);
}

void Process::Read() {
  // Whatever is there now; only its end is kept.
  while (said_ >= 0) {
    char chunk[16384];
    const ssize_t n = ::read(said_, chunk, sizeof chunk);
    if (n > 0) {
      kept_.append(chunk, n);
      if (kept_.size() > kKeptBytes) kept_ = kept_.right(kKeptBytes);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    CloseSaid();
  }
  if (exited_ && grace_) Done(false);
}

void Process::CloseSaid() {
  if (reader_) {
    reader_->setEnabled(false);
    reader_->deleteLater();
    reader_ = nullptr;
  }
  Close(said_);
}

void Process::Reap() {
  if (pid_ <= 0) return;
  int status = 0;
  const pid_t done = ::waitpid(static_cast<pid_t>(pid_), &status, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return;
  pid_ = 0;
  if (end_) end_->setEnabled(false);
  Close(pidfd_);
  exited_ = true;
  exitCode_ = done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : 0;
  signal_ = done > 0 && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // What it wrote last is read before its end is told, as long as nothing it left behind holds on.
  Read();
  if (lettingGo_ || said_ < 0) return Done(false);
  grace_ = new QTimer(this);
  grace_->setSingleShot(true);
  connect(grace_, &QTimer::timeout, this, [this] { Done(true); });
  grace_->start(kOutputGraceMs);
}

void Process::ReapTee() {
  if (teePid_ <= 0) return;
  const pid_t done = ::waitpid(static_cast<pid_t>(teePid_), nullptr, WNOHANG);
  if (done == 0 || (done < 0 && errno == EINTR)) return;
  teePid_ = 0;
  if (teeEnd_) teeEnd_->setEnabled(false);
  Close(teePidfd_);
  DeleteWhenDone();
}

void Process::Done(bool leftBehind) {
  if (grace_) {
    grace_->stop();
    grace_->deleteLater();
    grace_ = nullptr;
  }
  if (told_) return;
  told_ = true;
  // Whoever hears the end may open a box, and this may be deleted in the box's own event loop.
  const QPointer<Process> self(this);
  Q_EMIT Ended(exitCode_, signal_, leftBehind);
  if (self) DeleteWhenDone();
}

void Process::LetGo() {
  lettingGo_ = true;
  CloseSaid();
  DeleteWhenDone();
}

void Process::Terminate() {
  // Not reaped yet, so the id is still this child's: it started a session of its own, led by itself.
  if (pid_ <= 0) return;
  if (::kill(-static_cast<pid_t>(pid_), SIGTERM) != 0) ::kill(static_cast<pid_t>(pid_), SIGTERM);
}

void Process::DeleteWhenDone() {
  if (lettingGo_ && pid_ == 0 && teePid_ == 0) {
    if (endPoll_) endPoll_->stop();
    deleteLater();
  }
}

QString Process::Said() const {
  QString text = QString::fromLocal8Bit(kept_);
  // A terminal's colours and moves, and the carriage returns of a line written over, are no text.
  static const QRegularExpression kEscape(QStringLiteral("\\x1b(\\[[0-9;?]*[ -/]*[@-~]|[@-_])"));
  text.remove(kEscape);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QString clean;
  for (const QChar c : text)
    if (c == u'\n' || c == u'\t' || (!c.isNonCharacter() && c.category() != QChar::Other_Control)) clean += c;
  QStringList lines;
  for (const QString& line : clean.split(u'\n')) {
    const QString t = line.trimmed();
    if (!t.isEmpty()) lines << (t.size() > kToldLineLength ? t.left(kToldLineLength) + QStringLiteral("…") : t);
  }
  // A cut at the start may have cut its first line.
  if (kept_.size() >= kKeptBytes && !lines.isEmpty()) lines.removeFirst();
  return lines.mid(std::max<qsizetype>(0, lines.size() - kToldLines)).join(u'\n');
}

qint64 Process::CpuMs() const {
  if (pid_ <= 0) return -1;
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid_));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray line = stat.read(4096);
  // The fields after the program's name, which ends with the last ')': state is the first, then
  // utime and stime are the 12th and 13th.
  const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? (fields[11].toLongLong() + fields[12].toLongLong()) * 1000 / ticks : -1;
}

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
        launch.process = Spawner::Hear(result);
        if (launch.process && launch.outcome != Launch::Outcome::Launched) launch.process->LetGo();
        done(launch);
      },
      [](const Spawner::Result& result) {
        if (Process* process = Spawner::Hear(result)) process->LetGo();
      });
}

}  // namespace platform::DesktopPlayers
