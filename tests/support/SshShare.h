#pragma once

// A folder of this computer's served back to it as an sshfs share: an SSH server of the test's own on the
// loopback (its own host key, and a key of its own for the client), and sshfs mounting the folder at
// another path through it. Its SFTP server can stop answering (stopped: every call into the share that
// needs the server waits until it answers again, as with a file server that is gone) and answer again, or
// be killed (as when the other computer goes down: every call on what was opened through the mount fails)
// and the share mounted again, a new SFTP server serving it. It can also stop as it begins the next sync a
// client asks of it, so that a program is known to be inside a sync of the share when it stops answering.
// Unusable without sshd, sshfs, FUSE and the administrator. Whatever a test does, nothing is left behind,
// stopped or not, and the mount goes when the object does.

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "support/Wait.h"

namespace testsupport {

class SshShare {
 public:
  SshShare(const QString& backing, const QString& where) : backing_(backing), where_(where) {
    QDir().mkpath(backing);
    QDir().mkpath(where);
    mounted_ = Serve();
  }
  ~SshShare() {
    Answer();
    EndTracing();
    End(sshfs_);
    if (Listed()) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    End(sshd_);
  }
  SshShare(const SshShare&) = delete;
  SshShare& operator=(const SshShare&) = delete;

  bool Mounted() const { return mounted_; }
  QString Why() const {
    return mounted_ ? QString() : QStringLiteral("no sshd, sshfs, FUSE or administrator here, or sshfs did not mount");
  }
  // The SFTP server of the share stops answering; sshfs itself still takes the kernel's calls.
  void Hang() {
    stopped_ = Servers();
    for (const pid_t pid : stopped_) ::kill(pid, SIGSTOP);
  }
  void Answer() {
    for (const pid_t pid : stopped_) ::kill(pid, SIGCONT);
    stopped_.clear();
    EndTracing();
  }
  // The SFTP server stops answering as it begins the next sync (fsync, fdatasync) a client asks of it:
  // sshfs then waits for that answer, and so does whoever synced the share's file. Answer lets it go on.
  // Whether the server could be followed; InASync tells once it has stopped there.
  bool HangInTheNextSync() {
#if defined(__x86_64__)
    const QList<pid_t> servers = Servers();
    if (servers.size() != 1 || tracer_.joinable()) return false;
    traced_ = servers.first();
    held_ = false;
    std::promise<bool> seized;
    std::future<bool> followed = seized.get_future();
    tracer_ = std::thread([this, &seized] { Trace(&seized); });
    return followed.get();
#else
    return false;
#endif
  }
  bool InASync() const {
    return held_;
  }
  // The SFTP server dies at once, as on a computer that goes down.
  void KillSftpServer() {
    Answer();
    for (const pid_t pid : Servers()) ::kill(pid, SIGKILL);
  }
  // The share mounted again at the same path, a new SFTP server serving it.
  bool Back() {
    End(sshfs_);
    if (Listed()) ::umount2(QFile::encodeName(where_).constData(), MNT_DETACH);
    mounted_ = sshd_ > 0 && Mount();
    return mounted_;
  }

 private:
  // On the tracer's own thread, as ptrace wants: follows the server's system calls until it enters a
  // sync, and holds it there until told to let go.
  void Trace(std::promise<bool>* seized) {
#if defined(__x86_64__)
    const pid_t pid = traced_;
    if (::ptrace(PTRACE_SEIZE, pid, nullptr, PTRACE_O_TRACESYSGOOD) != 0 ||
        ::ptrace(PTRACE_INTERRUPT, pid, nullptr, nullptr) != 0) {
      seized->set_value(false);
      return;
    }
    seized->set_value(true);
    for (;;) {
      int status = 0;
      if (::waitpid(pid, &status, __WALL) != pid || WIFEXITED(status) || WIFSIGNALED(status)) return;
      if (letGo_) break;
      int signal = 0;
      if (WSTOPSIG(status) == (SIGTRAP | 0x80)) {
        user_regs_struct regs{};
        ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
        // The entry of fsync or fdatasync, the call not yet made.
        if ((regs.orig_rax == 74 || regs.orig_rax == 75) && qint64(regs.rax) == -ENOSYS) {
          std::unique_lock<std::mutex> lock(mutex_);
          held_ = true;
          letGoNow_.wait(lock, [this] { return bool(letGo_); });
          break;
        }
      } else if (status >> 16 == 0 && WSTOPSIG(status) != SIGTRAP) {
        signal = WSTOPSIG(status);  // a signal the server is sent goes on to it
      }
      ::ptrace(PTRACE_SYSCALL, pid, nullptr, reinterpret_cast<void*>(qintptr(signal)));
    }
    ::ptrace(PTRACE_DETACH, pid, nullptr, nullptr);
#else
    seized->set_value(false);
#endif
  }
  void EndTracing() {
    if (!tracer_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      letGo_ = true;
    }
    letGoNow_.notify_all();
    // A server waiting for a request stops for the signal, and the tracer so sees that it is to let go.
    if (!held_) ::kill(traced_, SIGCONT);
    tracer_.join();
    letGo_ = false;
    held_ = false;
  }

  static QByteArray Table() {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    return table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
  }
  bool Listed() const {
    return Table().contains(QByteArray(' ' + QFile::encodeName(where_) + ' '));
  }
  // The folder is served through the mount. sshfs lists its mount before its SSH session has begun, and
  // takes it away again when the session fails (a server not listening yet): a file put in the folder is
  // seen through the share only once the session serves it.
  bool Serving() const {
    if (!Listed()) return false;
    const QString probe = QStringLiteral("/.share-probe");
    QFile mark(backing_ + probe);
    if (!mark.exists() && !mark.open(QIODevice::WriteOnly)) return false;
    mark.close();
    if (!QFileInfo::exists(where_ + probe)) return false;
    QFile::remove(backing_ + probe);
    return true;
  }

  // A port nothing listens on now.
  static int FreePort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    ::close(s);
    return port;
  }

  // A child that dies with the test, stopped or not.
  static pid_t Spawn(QList<QByteArray> arguments) {
    std::vector<char*> argv;
    for (QByteArray& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  static void End(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }

  // The processes under the SSH server: the SFTP servers of its sessions.
  QList<pid_t> Servers() const {
    QList<pid_t> found;
    const auto parentOf = [](pid_t pid) {
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      if (!stat.open(QIODevice::ReadOnly)) return pid_t(0);
      const QByteArray text = stat.readAll();
      return pid_t(text.mid(text.lastIndexOf(')') + 2).split(' ').value(1).toInt());
    };
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool number = false;
      const pid_t pid = pid_t(name.toInt(&number));
      if (!number || pid == sshd_) continue;
      QFile command(QStringLiteral("/proc/%1/comm").arg(pid));
      if (!command.open(QIODevice::ReadOnly) || !command.readAll().startsWith("sftp-server")) continue;
      for (pid_t up = parentOf(pid); up > 1; up = parentOf(up))
        if (up == sshd_) {
          found << pid;
          break;
        }
    }
    return found;
  }

  bool Serve() {
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    const QString sftp = QStringLiteral("/usr/lib/openssh/sftp-server");
    if (::geteuid() != 0 || !QFile::exists(sshd) || sshfs.isEmpty() || keygen.isEmpty() || !QFile::exists(sftp) ||
        !QFile::exists(QStringLiteral("/dev/fuse")) || !keys_.isValid())
      return false;
    for (const QString& key : {QStringLiteral("host"), QStringLiteral("client")})
      if (QProcess::execute(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                     QStringLiteral("-N"), QString(), QStringLiteral("-f"), keys_.filePath(key)}) != 0)
        return false;
    QFile::copy(keys_.filePath(QStringLiteral("client.pub")), keys_.filePath(QStringLiteral("authorized_keys")));
    const int port = FreePort();
    QFile config(keys_.filePath(QStringLiteral("sshd_config")));
    if (port <= 0 || !config.open(QIODevice::WriteOnly)) return false;
    config.write("ListenAddress 127.0.0.1\nPort " + QByteArray::number(port) + "\nHostKey " +
                 QFile::encodeName(keys_.filePath(QStringLiteral("host"))) + "\nAuthorizedKeysFile " +
                 QFile::encodeName(keys_.filePath(QStringLiteral("authorized_keys"))) + "\nPidFile none\n" +
                 "PermitRootLogin prohibit-password\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                 "UsePAM no\nStrictModes no\nLogLevel QUIET\nSubsystem sftp " +
                 QFile::encodeName(sftp) + "\n");
    config.close();
    // The server's own folder for its unprivileged half, which a machine without a running sshd lacks.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    sshd_ = Spawn({QFile::encodeName(sshd), "-D", "-f", QFile::encodeName(config.fileName())});
    if (sshd_ <= 0) return false;
    options_ = "port=" + QByteArray::number(port) +
               ",IdentityFile=" + QFile::encodeName(keys_.filePath(QStringLiteral("client"))) +
               ",StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes,LogLevel=ERROR";
    return Mount();
  }

  bool Mount() {
    const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
    // sshd takes a moment to listen: sshfs is tried again until it mounts.
    return WaitUntil(
        [&] {
          sshfs_ = Spawn({QFile::encodeName(sshfs), "-f", "-o", options_,
                          "root@127.0.0.1:" + QFile::encodeName(backing_), QFile::encodeName(where_)});
          const bool up = WaitUntil(
                              [&] {
                                if (::waitpid(sshfs_, nullptr, WNOHANG) != sshfs_) return Serving();
                                sshfs_ = -1;
                                return true;
                              },
                              10000) &&
                          Listed();
          if (!up) End(sshfs_);
          return up;
        },
        30000);
  }

  QString backing_;
  QString where_;
  QTemporaryDir keys_;
  QByteArray options_;
  pid_t sshd_ = -1;
  pid_t sshfs_ = -1;
  QList<pid_t> stopped_;
  bool mounted_ = false;
  std::thread tracer_;
  pid_t traced_ = -1;
  std::atomic<bool> held_{false};
  std::atomic<bool> letGo_{false};
  std::mutex mutex_;
  std::condition_variable letGoNow_;
};

}  // namespace testsupport
