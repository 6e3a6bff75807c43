#pragma once

// A folder shared as another computer shares it: an SSH server of the test's own on the loopback, and the
// folder mounted through sshfs at another path. The SFTP server that serves the mount can be killed (as
// when the other computer's goes down: the mount is lost, and every call on what was opened through it
// fails), and the share mounted again, a new SFTP server serving it. Unusable without sshd, sshfs,
// ssh-keygen, FUSE and the administrator (Why says what is missing). No server is left behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <vector>

#include "support/Wait.h"

namespace testsupport {

class SshShare {
 public:
  // `keys` holds the server's keys and configuration; `backing` is served at `where`.
  SshShare(const QString& keys, const QString& backing, const QString& where)
      : keys_(keys), backing_(backing), where_(where) {
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    const QString sftp = QStringLiteral("/usr/lib/openssh/sftp-server");
    if (::geteuid() != 0) {
      why_ = QStringLiteral("an SSH server of the test's own needs the administrator");
      return;
    }
    if (!QFile::exists(sshd) || !QFile::exists(sftp) || Tool(QStringLiteral("sshfs")).isEmpty() ||
        Tool(QStringLiteral("ssh-keygen")).isEmpty() || !QFile::exists(QStringLiteral("/dev/fuse"))) {
      why_ = QStringLiteral("no sshd, sftp-server, sshfs, ssh-keygen or FUSE here");
      return;
    }
    QDir().mkpath(keys);
    QDir().mkpath(backing);
    QDir().mkpath(where);
    // The privilege separation folder sshd asks for.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    for (const QString& key : {QStringLiteral("host"), QStringLiteral("user")})
      if (Run(Tool(QStringLiteral("ssh-keygen")),
              {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"), QStringLiteral("-N"), QString(),
               QStringLiteral("-f"), Key(key)}) != 0) {
        why_ = QStringLiteral("ssh-keygen failed");
        return;
      }
    QFile::copy(Key(QStringLiteral("user")) + QStringLiteral(".pub"), Key(QStringLiteral("authorized")));
    port_ = FreePort();
    // The SFTP server says which process it is, so that a test can kill it.
    const QByteArray config = "Port " + QByteArray::number(port_) + "\nListenAddress 127.0.0.1\nHostKey " +
                              QFile::encodeName(Key(QStringLiteral("host"))) + "\nAuthorizedKeysFile " +
                              QFile::encodeName(Key(QStringLiteral("authorized"))) +
                              "\nPermitRootLogin prohibit-password\nPasswordAuthentication no\n"
                              "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\nPidFile none\n"
                              "Subsystem sftp echo $$ > " +
                              QFile::encodeName(SftpPidFile()) + "; exec " + QFile::encodeName(sftp) + '\n';
    QFile file(Key(QStringLiteral("sshd_config")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config) != config.size()) {
      why_ = QStringLiteral("the SSH server's configuration could not be written");
      return;
    }
    file.close();
    server_ = Spawn({QFile::encodeName(sshd), "-D", "-E", QFile::encodeName(Key(QStringLiteral("sshd.log"))), "-f",
                     QFile::encodeName(Key(QStringLiteral("sshd_config")))});
    if (server_ <= 0 || !Mount()) why_ = QStringLiteral("sshfs could not mount the test's own SSH server's folder");
  }
  ~SshShare() {
    KillSftpServer();
    Unmount();
    if (server_ > 0) {
      ::kill(server_, SIGKILL);
      ::waitpid(server_, nullptr, 0);
    }
  }
  SshShare(const SshShare&) = delete;
  SshShare& operator=(const SshShare&) = delete;

  bool Mounted() const { return why_.isEmpty() && Listed(); }
  QString Why() const { return why_; }
  // The SFTP server dies at once, as on a computer that goes down.
  void KillSftpServer() {
    QFile file(SftpPidFile());
    const pid_t pid = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    if (pid > 0) ::kill(pid, SIGKILL);
    QFile::remove(SftpPidFile());
  }
  // The share mounted again at the same path, a new SFTP server serving it.
  bool Back() {
    Unmount();
    return Mount();
  }

 private:
  static QString Tool(const QString& name) { return QStandardPaths::findExecutable(name); }
  QString Key(const QString& name) const { return QDir(keys_).filePath(name); }
  QString SftpPidFile() const { return Key(QStringLiteral("sftp.pid")); }
  static int FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }
  static int Run(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(60000)) {
      p.kill();
      p.waitForFinished();
      return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
  // A child that dies with the test, whatever becomes of the test; what it says goes into the keys' log.
  pid_t Spawn(QList<QByteArray> arguments) const {
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const QByteArray log = QFile::encodeName(Key(QStringLiteral("log")));
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
      }
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  bool Listed() const {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    return table.open(QIODevice::ReadOnly) &&
           table.readAll().contains(QByteArray(' ' + QFile::encodeName(where_) + ' '));
  }
  bool Mount() {
    const QByteArray options = QStringLiteral(
                                   "port=%1,IdentityFile=%2,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                   "BatchMode=yes,LogLevel=ERROR")
                                   .arg(port_)
                                   .arg(Key(QStringLiteral("user")))
                                   .toUtf8();
    // The server takes a moment to listen; sshfs stays in the foreground, a child that dies with the test.
    for (int attempt = 0; attempt < 20 && !Listed(); ++attempt) {
      Reap();
      client_ = Spawn({QFile::encodeName(Tool(QStringLiteral("sshfs"))), "-f",
                       "root@127.0.0.1:" + QFile::encodeName(backing_), QFile::encodeName(where_), "-o", options});
      WaitUntil(
          [&] {
            if (client_ > 0 && ::waitpid(client_, nullptr, WNOHANG) == client_) client_ = -1;
            return Listed() || client_ < 0;
          },
          10000);
      if (!Listed()) Reap();
      if (!Listed()) QTest::qWait(200);
    }
    return Listed();
  }
  void Unmount() {
    if (Listed()) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    Reap();
  }
  void Reap() {
    if (client_ <= 0) return;
    ::kill(client_, SIGKILL);
    ::waitpid(client_, nullptr, 0);
    client_ = -1;
  }

  QString keys_;
  QString backing_;
  QString where_;
  QString why_;
  int port_ = 0;
  pid_t server_ = -1;
  pid_t client_ = -1;
};

}  // namespace testsupport
