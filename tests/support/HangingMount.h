#pragma once

// A folder seen through a FUSE mount of its own (bindfs) whose server can be made to stop answering, as a
// file server that is gone does: every file operation on the mount then waits until it answers again.
// Unusable without bindfs and the administrator. Whatever a test does, the server answers again and the
// mount goes when the object does.

#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace testsupport {

class HangingMount {
 public:
  // Shows `folder` at `where`; with `subtype`, the mount table names it "fuse.<subtype>".
  HangingMount(const QString& folder, const QString& where, const QString& subtype = QString()) : where_(where) {
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("bindfs")).isEmpty()) return;
    QDir().mkpath(folder);
    QDir().mkpath(where);
    QStringList arguments{QStringLiteral("-f")};
    if (!subtype.isEmpty()) arguments << QStringLiteral("-o") << QStringLiteral("subtype=") + subtype;
    arguments << folder << where;
    server_.setProcessChannelMode(QProcess::ForwardedChannels);
    // A test that dies leaves no server behind, stopped or not.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    server_.start(QStringLiteral("bindfs"), arguments);
    if (!server_.waitForStarted(10000)) return;
    // Mounted once the mount table has it.
    for (int i = 0; i < 200 && !mounted_; ++i) {
      QFile table(QStringLiteral("/proc/self/mountinfo"));
      mounted_ =
          table.open(QIODevice::ReadOnly) && table.readAll().contains(QByteArray(" " + QFile::encodeName(where) + " "));
      if (!mounted_) ::usleep(50000);
    }
  }
  ~HangingMount() {
    Answer();
    if (mounted_ && ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH) != 0)
      QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-uz"), where_});
    if (server_.state() != QProcess::NotRunning) {
      server_.terminate();
      if (!server_.waitForFinished(5000)) server_.kill();
      server_.waitForFinished(5000);
    }
  }
  HangingMount(const HangingMount&) = delete;
  HangingMount& operator=(const HangingMount&) = delete;

  bool Mounted() const { return mounted_; }
  // The server stops answering; every operation on the mount waits from now on.
  void Hang() {
    if (server_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(server_.processId()), SIGSTOP);
  }
  // It answers again; what waited goes on.
  void Answer() {
    if (server_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(server_.processId()), SIGCONT);
  }

 private:
  QString where_;
  QProcess server_;
  bool mounted_ = false;
};

}  // namespace testsupport
