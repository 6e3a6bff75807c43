#pragma once

// A program started as a desktop starts an application (platform::Spawn): in a session of its own with
// nothing on its input, every signal as the program sets it, its output in the user's journal where
// there is one and nowhere else otherwise. While it is heard, what it writes goes through tee to the
// journal and to this program too, which keeps its end for the user; its end is heard as it comes
// (platform::ChildReaper), and tee, which outlives it, is reaped as well.

#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include "platform/ChildReaper.h"

class QSocketNotifier;
class QTimer;

namespace platform {

// It lives until the program has ended and its hearer has let it go, and deletes itself then; the
// program is stopped by it only when asked.
class ApplicationProcess : public QObject {
  Q_OBJECT
 public:
  // What a start leaves for the main thread: the program's process and tee's, and the end of the pipe
  // of what the program writes.
  struct Started {
    pid_t pid = 0;
    pid_t tee = 0;
    int said = -1;
  };
  // Starts `program` in `folder`, its output under `journalName` in the journal. Callable from any
  // thread. pid 0: it could not be started (the system's error number in `error`); tee may still be there
  // to reap.
  static Started Start(const QByteArray& program, const QList<QByteArray>& arguments,
                       const QList<QByteArray>& environment, const QByteArray& folder, const QString& journalName,
                       int* error);
  // On the main thread: what was started, heard from now on; none when nothing was.
  static ApplicationProcess* Hear(const Started& started);

  ~ApplicationProcess() override;
  qint64 Pid() const { return child_ ? child_->Pid() : 0; }
  bool Running() const { return Pid() > 0; }
  // The processor time the program's process has used so far, in milliseconds; -1 when it is not known.
  qint64 CpuMs() const;
  // What the program wrote while it was heard, cleaned for a box: its last lines, bounded.
  QString Said() const;
  // Heard no more: what it writes goes on to the journal (or nowhere) alone. Its end is still told to
  // whoever listens.
  void LetGo();
  // Asks the program to end (SIGTERM to its process group), as a desktop closes a program; nothing once
  // it has ended.
  void Terminate();

 Q_SIGNALS:
  // The program's process ended (signal: what ended it, or 0 when it exited with exitCode). With
  // `leftBehind` something it started still holds its output: it goes on in the background.
  void Ended(int exitCode, int signal, bool leftBehind);

 private:
  explicit ApplicationProcess(const Started& started);
  void Read();
  void ChildEnded(int exitCode, int signal);
  void CloseSaid();
  void Done(bool leftBehind);
  void DeleteWhenDone();

  ChildReaper* child_ = nullptr;
  ChildReaper* tee_ = nullptr;
  int said_ = -1;
  QByteArray kept_;
  bool lettingGo_ = false;
  int exitCode_ = 0;
  int signal_ = 0;
  bool exited_ = false;
  bool told_ = false;
  QSocketNotifier* reader_ = nullptr;
  QTimer* grace_ = nullptr;  // after the program's end, how long its output is waited for
};

}  // namespace platform
