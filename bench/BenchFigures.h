#pragma once

// Figures the benchmarks that run the program as a process share.

#include <QByteArray>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "util/modVersion.h"

namespace benchfigures {

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Each round's figures as one cell: the median and the lowest and highest, or where a round did not come
// within its limit (a figure below 0), each round, `over` for those.
inline QString Spread(const std::vector<double>& v, const QString& over = QStringLiteral("over")) {
  if (v.empty()) return QStringLiteral("-");
  if (*std::min_element(v.begin(), v.end()) < 0) {
    QStringList each;
    for (const double x : v) each << (x < 0 ? over : QString::number(x, 'f', 0));
    return each.join(u'/');
  }
  return QStringLiteral("%1 (%2-%3)")
      .arg(Median(v), 0, 'f', 0)
      .arg(*std::min_element(v.begin(), v.end()), 0, 'f', 0)
      .arg(*std::max_element(v.begin(), v.end()), 0, 'f', 0);
}

// A figure in kB from /proc/PID/status (VmRSS now, VmHWM the peak); 0 when the process is gone.
inline double StatusKb(qint64 pid, const char* field) {
  QFile f(QStringLiteral("/proc/%1/status").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field)) return line.mid(qstrlen(field) + 1).trimmed().split(' ').first().toDouble();
  return 0;
}

// The CPU time of all the process's threads so far, in ms (the kernel's per-thread run time): a figure
// that a busy machine changes less than the time on the clock.
inline double CpuMs(qint64 pid) {
  double ns = 0;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f(tasks.filePath(task) + QStringLiteral("/schedstat"));
    if (f.open(QIODevice::ReadOnly)) ns += f.readAll().split(' ').value(0).toDouble();
  }
  return ns / 1e6;
}

// A home for one run of the program: its runtime folder, and the preferences of a user past the
// agreement and the tutorial, with `extraPrefs` (lines of key, tab, value) after them.
inline void PrepareHome(const QString& home, const QByteArray& extraPrefs) {
  QDir(home).mkpath(QStringLiteral("run"));
  QFile::setPermissions(home + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  modVersion::Initialize();
  const QString config = home + QStringLiteral("/.config/Quavero/Quavero");
  QDir().mkpath(config);
  QFile prefs(config + QStringLiteral("/preferences.quavero"));
  if (!prefs.open(QIODevice::WriteOnly)) qFatal("cannot write the preferences");
  prefs.write("# Quavero 2.0 Preferences File\n\nsystem_environment\tLinux\nsystem_licence\tTrue\nsystem_version\t" +
              QByteArray::number(modVersion::IVersion()) + "\nsystem_firstRun\tFalse\n" + extraPrefs);
}

// A call of the program's bus suite.
inline QDBusMessage SuiteCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("app.quavero.Quavero"), QStringLiteral("/app/quavero/Quavero"),
                                        QStringLiteral("app.quavero.Quavero1"), method);
}

// The program's environment in that home, on that bus, under the offscreen platform.
inline QProcessEnvironment ProgramEnvironment(const QString& home, const QString& busAddress) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

}  // namespace benchfigures
