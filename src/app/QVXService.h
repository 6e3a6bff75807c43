#pragma once

// The program's own event suite on the session bus: name app.quavero.Quavero, object
// /app/quavero/Quavero, interface app.quavero.Quavero1. Each method becomes one event of the suite
// ("dnld", "srch", "iTC0"/"iTC1", "done", "gtxt", "vers") and goes through App::Event_HandleAppleEvent;
// a refusal comes back as the bus error app.quavero.Quavero1.Error.<Reason>.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

class AppleEvent;

class QVXService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "app.quavero.Quavero1")
 public:
  static const QString kServiceName;
  static const QString kObjectPath;
  static const QString kInterface;

  explicit QVXService(QObject* parent = nullptr);

  // Puts the object on the bus and, with claimName, takes the suite's name; false (logged) when the
  // bus refuses.
  bool Register(QDBusConnection bus, bool claimName);

  // The one service of the run, on the program's session bus, created and registered as the start-up
  // begins (right after the single-instance lock); it answers NotStarted until the start-up has ended.
  static bool Claim();
  // Answers at once the calls that came while the start-up ran; the windows' first paint would come
  // before them otherwise. The number of calls answered.
  static qint64 AnswerWaitingCalls();
  // Whether a call of the suite was handled less than `ms` ago: a script that has just had an answer
  // may ask its next question at once.
  static bool CalledWithin(qint64 ms);
  // Why Claim could not take the name (another process owns it); empty when it did, or when there is no
  // bus to take it on.
  static QString NameRefusal();
  // The program quits: the name is given back at once, without waiting for the bus, so that a new start
  // finds it free even while this process still ends (a thread held by a file that does not answer).
  static void LetGo();
  // Waits up to `waitMs` for the bus to have taken the name back; the last step of a quit.
  static void AwaitLetGo(int waitMs);

  // What the start-up waits for, as a call answered NotStarted is told, in the interface's language.
  enum class StartupWait { Nothing, Agreement, Tutorial, Answer };
  // Holds `what` as the start-up's wait while it lives.
  class Waiting {
   public:
    explicit Waiting(StartupWait what);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    StartupWait previous_;
  };
  // Why a call is answered NotStarted now.
  static QString NotStartedExplanation();

 public Q_SLOTS:
  Q_SCRIPTABLE void QueueDownload(const QString& url);
  Q_SCRIPTABLE void Search(const QString& title, const QString& artist, const QString& lyrics, const QString& tv);
  Q_SCRIPTABLE void SetCooperation(bool enabled);
  Q_SCRIPTABLE bool IsLyricsReady();
  Q_SCRIPTABLE QString GetLyricsText(bool title, bool artist, bool lyrics, bool tv);
  Q_SCRIPTABLE double GetVersion();

 private:
  // Hands the event to the application; false when it was refused (the caller then gets the error).
  bool Dispatch(AppleEvent& event, const QString& eventID);
};
