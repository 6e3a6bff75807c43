#pragma once

// A folder served at another path through FUSE (bindfs), as a share of another computer is served. Its
// server can stop answering (stopped: every call into the mount waits until it answers again, as with a
// file server that is gone), be cut off (killed: the mount stays, and every call into it fails as a lost
// share's do), and the folder be served again at the same path, as a share that comes back. Unusable
// without bindfs, FUSE and the administrator. Whatever a test does, no server is left behind, stopped or
// not, and the mount goes when the object does.

#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <vector>

#include "support/Wait.h"

namespace testsupport {

class FuseMount {
 public:
  // `subtype` names the file system as the mount table gives it ("sshfs": fuse.sshfs).
  FuseMount(const QString& backing, const QString& where, const QString& subtype = QString())
      : backing_(backing), where_(where), subtype_(subtype) {
    QDir().mkpath(backing);
    QDir().mkpath(where);
    Serve();
  }
  ~FuseMount() {
    Cut();
    Detach();
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;

  bool Mounted() const { return mounted_; }
  // The server stops answering; every operation on the mount waits from now on. From any thread.
  void Hang() {
    if (server_ > 0) ::kill(server_, SIGSTOP);
  }
  // It answers again; what waited goes on. From any thread.
  void Answer() {
    if (server_ > 0) ::kill(server_, SIGCONT);
  }
  // The server ends at once: the mount stays, and every call into it fails. From any thread.
  void Cut() {
    if (server_ <= 0) return;
    ::kill(server_, SIGKILL);
    ::waitpid(server_, nullptr, 0);
    server_ = -1;
  }
  // The dead mount taken away and the folder served again at the same path.
  bool Remount() {
    Away();
    return Back();
  }
  // The share gone and not mounted: its mount point is an empty folder of the disk below.
  void Away() {
    Cut();
    Detach();
  }
  // Served again at the same path.
  bool Back() { return Serve(); }

 private:
  static QByteArray Table() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
  }
  bool Listed() const { return Table().contains(QByteArray(' ' + QFile::encodeName(where_) + ' ')); }
  void Detach() {
    if (Listed()) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    mounted_ = false;
  }
  bool Serve() {
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (::geteuid() != 0 || bindfs.isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) return false;
    QList<QByteArray> arguments{QFile::encodeName(bindfs), "-f"};
    if (!subtype_.isEmpty())
      arguments << "-o"
                << "subtype=" + subtype_.toUtf8();
    arguments << QFile::encodeName(backing_) << QFile::encodeName(where_);
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // A test that dies takes its server with it, stopped or not: nothing is left waiting on the mount.
    server_ = ::fork();
    if (server_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    if (server_ < 0) return false;
    mounted_ =
        WaitUntil([&] { return Listed() || ::waitpid(server_, nullptr, WNOHANG) == server_; }, 10000) && Listed();
    return mounted_;
  }

  QString backing_;
  QString where_;
  QString subtype_;
  pid_t server_ = -1;
  bool mounted_ = false;
};

}  // namespace testsupport
