#pragma once

// A child program started the light way (posix_spawn: the child does not copy this process's memory
// before it runs the program), with its standard output and error output read as it writes them and
// its end seen through a process descriptor, all from the event loop. The program is a path, its
// arguments a list (no shell ever sees them), its environment its own; its input is empty.

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QSocketNotifier;

namespace platform {
class ChildReaper;
}

class SpawnedChild : public QObject {
  Q_OBJECT
 public:
  explicit SpawnedChild(QObject* parent = nullptr) : QObject(parent) {}
  ~SpawnedChild() override;

  // Starts the program; false (with the system's error number) when it could not be started.
  bool Start(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment,
             int* error = nullptr);
  bool IsRunning() const;
  // Kills the child and reaps it; no Finished follows.
  void Kill();
  // Sends the child SIGKILL; Finished follows as for any end.
  void Terminate();

  // The absolute path of a program found through the search path, looked up once per name: a later
  // call only checks that the file found is still there.
  static QString FindExecutable(const QString& name);

 Q_SIGNALS:
  void Output(const QByteArray& bytes);
  void ErrorOutput(const QByteArray& bytes);
  // signal: the signal that ended the child, or 0 when it exited with exitCode.
  void Finished(int exitCode, int signal);

 private:
  void Read(int& fd, QSocketNotifier*& notifier, bool error);
  void CloseReader(int& fd, QSocketNotifier*& notifier);
  void Ended(int exitCode, int signal, bool known);
  void Release();

  platform::ChildReaper* child_ = nullptr;
  int out_ = -1;
  int err_ = -1;
  QSocketNotifier* outNotifier_ = nullptr;
  QSocketNotifier* errNotifier_ = nullptr;
};
