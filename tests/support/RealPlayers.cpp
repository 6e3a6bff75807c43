/*
 * Runs real music players in a temporary home on a private Xvfb display. The constructor starts
 * the display or leaves a reason in missing_, which Have checks before it looks for programs.
 * Players get a marker variable with this object's UUID, through Run or through
 * UseAsOwnEnvironment, and their children inherit it. AnyRunning and EndAll find the processes by
 * searching /proc for that marker, and the destructor ends them before it restores the environment
 * and stops the display.
 */
#include "support/RealPlayers.h"

// GIO's headers name members "signals": the Qt keywords are off in this program.
#include <gio/gdesktopappinfo.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include "support/Wait.h"

namespace testsupport {

namespace {

const QString kMarker = QStringLiteral("QV_TEST_PLAYERS");
const char* const kUserName = "quavero-player";

bool Write(const QString& path, const QByteArray& text) {
  QDir().mkpath(QFileInfo(path).path());
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The processes whose environment holds the marker.
QList<pid_t> Marked(const QByteArray& marker) {
  QList<pid_t> found;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = static_cast<pid_t>(entry.toLongLong(&number));
    // Entries such as "self" are not process numbers. The test process is left out so that EndAll
    // cannot signal it.
    if (!number || pid == ::getpid()) continue;
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environ.open(QIODevice::ReadOnly)) continue;
    // Entries in environ are separated by null bytes, and a whole entry must match, so players of
    // another object are not found. A zombie has no environment left to read and does not count as
    // running.
    if (environ.readAll().split('\0').contains(marker)) found << pid;
  }
  return found;
}

}  // namespace

RealPlayers::RealPlayers() : marker_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
  // Others may have to reach into the home (a player run as another user).
  QFile::setPermissions(home_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) {
    missing_ = QStringLiteral("Xvfb is not installed");
    return;
  }
  // With -displayfd 1, Xvfb picks a free display number and writes it to standard output when it
  // is ready, so a readable line also means that clients can connect.
  xvfb_.start(xvfb,
              {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
               QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24")});
  if (!xvfb_.waitForStarted(10000) || !WaitUntil([&] { return xvfb_.canReadLine(); }, 30000)) {
    missing_ = QStringLiteral("Xvfb did not start");
    return;
  }
  // A line holding "99" becomes the display name ":99".
  display_ = QStringLiteral(":") + QString::fromLatin1(xvfb_.readLine().trimmed());
}

RealPlayers::~RealPlayers() {
  EndAll();
  for (const auto& [name, value] : saved_) {
    // A variable that was unset before is removed again, not left behind as an empty string.
    if (value)
      qputenv(name.constData(), *value);
    else
      qunsetenv(name.constData());
  }
  // EndAll has already signalled these processes; waiting here lets QProcess notice their end
  // before it is destroyed.
  for (const auto& run : runs_)
    if (run->state() != QProcess::NotRunning) run->waitForFinished(5000);
  // Xvfb was started without the marker, so EndAll does not reach it.
  xvfb_.kill();
  xvfb_.waitForFinished(10000);
}

// The reason stays in missing_, so after one failure every later call on the same object answers
// false too.
bool RealPlayers::Have(const QStringList& programs) {
  if (!missing_.isEmpty()) return false;
  QStringList absent;
  for (const QString& program : programs)
    if (QStandardPaths::findExecutable(program).isEmpty()) absent << program;
  if (!absent.isEmpty())
    missing_ = QStringLiteral("not installed here: ") + absent.join(QStringLiteral(", ")) +
               QStringLiteral(" (scripts/setup installs the players the tests use)");
  return absent.isEmpty();
}

QProcessEnvironment RealPlayers::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The XDG folders and MPV_HOME would lead players past the new HOME to other configuration. With
  // the bus address removed as well, a player started by Run gets one only through `extra`.
  for (const char* name : {"QT_QPA_PLATFORM", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                           "MPV_HOME", "DBUS_SESSION_BUS_ADDRESS"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home_.path());
  env.insert(QStringLiteral("DISPLAY"), display_);
  env.insert(kMarker, marker_);
  return env;
}

void RealPlayers::UseAsOwnEnvironment(const QString& busAddress) {
  const auto set = [&](const char* name, const std::optional<QString>& value) {
    // The old value is noted before the change, with nullopt standing for a variable that was not
    // set.
    saved_.append(
        {QByteArray(name), qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
    if (value)
      qputenv(name, value->toLocal8Bit());
    else
      qunsetenv(name);
  };
  // The test process has its platform already: the players get none of Qt's offscreen kind.
  set("QT_QPA_PLATFORM", std::nullopt);
  set("HOME", home_.path());
  set("DISPLAY", display_);
  set("QV_TEST_PLAYERS", marker_);
  set("DBUS_SESSION_BUS_ADDRESS", busAddress);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "MPV_HOME"})
    set(name, std::nullopt);
}

void RealPlayers::Mpv(bool mpris) {
  Write(home_.filePath(QStringLiteral(".config/mpv/mpv.conf")),
        QByteArray("ao=null\n") + (mpris ? QByteArray() : QByteArray("load-scripts=no\n")));
}

// The home is a parameter because a player run as another user reads its configuration from that
// user's home, not from home_.
void RealPlayers::Vlc(const QString& home) {
  Write(home + QStringLiteral("/.config/vlc/vlcrc"), "[core]\naout=dummy\nextraintf=dbus\n[qt]\nqt-privacy-ask=0\n");
}

bool RealPlayers::CopyEntry(const QString& name, const QString& folder) {
  const QString from = QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop");
  QDir().mkpath(folder);
  const QString to = folder + u'/' + name + QStringLiteral(".desktop");
  // QFile::copy does not overwrite an existing file, so an earlier copy has to go first.
  QFile::remove(to);
  return QFile::copy(from, to);
}

QString RealPlayers::Title(const QString& name) {
  const QByteArray file =
      QFile::encodeName(QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop"));
  GDesktopAppInfo* app = g_desktop_app_info_new_from_filename(file.constData());
  if (!app) return name;
  // The returned name belongs to the app object, so it is copied into a QString before the unref.
  const QString title = QString::fromUtf8(g_app_info_get_name(G_APP_INFO(app)));
  g_object_unref(app);
  return title;
}

std::optional<RealPlayers::User> RealPlayers::OtherUser() {
  // Creating a user and handing a folder over to it both need root.
  if (::getuid() != 0) return std::nullopt;
  if (!::getpwnam(kUserName)) {
    QProcess add;
    add.start(QStringLiteral("useradd"),
              {QStringLiteral("--system"), QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
               QStringLiteral("/nonexistent"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
               QStringLiteral("--user-group"), QString::fromLatin1(kUserName)});
    add.waitForFinished(30000);  // another test may have made it meanwhile: looked up again below
  }
  const passwd* user = ::getpwnam(kUserName);
  if (!user) return std::nullopt;
  User out{user->pw_uid, user->pw_gid, home_.filePath(QStringLiteral("other-user"))};
  QDir().mkpath(out.home);
  // mkpath made the folder as root; without the change of owner the user could not write its files
  // there.
  if (::chown(QFile::encodeName(out.home).constData(), out.uid, out.gid) != 0) return std::nullopt;
  return out;
}

// The returned process stays owned by runs_, so the pointer is valid until this object is
// destroyed and the caller must not delete it. The start is not waited for or checked here.
QProcess* RealPlayers::Run(const QString& program, const QStringList& arguments, const std::optional<User>& user,
                           const QProcessEnvironment& extra) {
  auto run = std::make_shared<QProcess>();
  QProcessEnvironment env = Environment();
  if (user) env.insert(QStringLiteral("HOME"), user->home);
  // Applied last, so `extra` can replace even HOME or the marker; a process with a changed marker
  // is no longer found by EndAll.
  for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
  run->setProcessEnvironment(env);
  run->setWorkingDirectory(user ? user->home : home_.path());
  if (user) {
    // Its own files in its home belong to it.
    QProcess::execute(QStringLiteral("chown"),
                      {QStringLiteral("-R"), QStringLiteral("%1:%2").arg(user->uid).arg(user->gid), user->home});
    // setpriv drops to the user's ids and then executes the program in the same process, so this
    // QProcess follows the player itself.
    run->start(QStringLiteral("setpriv"),
               QStringList{QStringLiteral("--reuid=%1").arg(user->uid), QStringLiteral("--regid=%1").arg(user->gid),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                   arguments);
  } else {
    run->start(program, arguments);
  }
  runs_ << run;
  return run.get();
}

bool RealPlayers::AnyRunning() const {
  return !Marked(kMarker.toUtf8() + '=' + marker_.toUtf8()).isEmpty();
}

void RealPlayers::EndAll() {
  const QByteArray marker = kMarker.toUtf8() + '=' + marker_.toUtf8();
  for (const int signal : {SIGTERM, SIGKILL}) {
    // SIGTERM gives players a chance to close by themselves, and SIGKILL follows only if some
    // remain after the wait. The search is repeated for the second signal, so it also reaches
    // processes started in between.
    const QList<pid_t> found = Marked(marker);
    for (const pid_t pid : found) ::kill(pid, signal);
    if (WaitUntil([&] { return Marked(marker).isEmpty(); }, 3000)) return;
  }
}

}  // namespace testsupport
