#pragma once

// The program's modal messages: error and notice boxes, the retry question, confirmations, the
// clipboard notice, the fatal-error dialog, the player dialogs and the player-script installer question.
// Every box goes through a presenter, so tests answer dialogs by script instead of a person.

#include <QString>
#include <exception>
#include <functional>

namespace modMsg {

// --- what a presenter is given ---

enum class Icon : qint64 { Note = 0, Caution = 1, Stop = 2 };

struct Button {
  QString caption;
  bool visible = false;
  bool isDefault = false;  // pressed by Return
  bool isCancel = false;   // pressed by Escape
};

// A configurable message dialog: headline, optional explanation, up to three buttons.
struct MessageDialog {
  QString title;
  QString message;
  QString explanation;  // empty: none shown
  Icon icon = Icon::Note;
  Button action;
  Button alternate;
  Button cancel;
};

// Style codes of the plain box (buttons plus icon) and the codes of its buttons.
inline constexpr qint64 kStyleOK = 0;
inline constexpr qint64 kStyleRetryCancel = 5;
inline constexpr qint64 kStyleStop = 16;
inline constexpr qint64 kStyleCaution = 48;
inline constexpr qint64 kStyleNote = 64;
inline constexpr qint64 kResultOK = 1;
inline constexpr qint64 kResultCancel = 2;
inline constexpr qint64 kResultRetry = 4;

// A plain box: one text, a title and a style code.
struct PlainBox {
  QString text;
  QString title;
  qint64 style = kStyleOK;
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows the dialog modally; returns the caption of the pressed button.
  virtual QString ShowDialog(const MessageDialog& dialog) = 0;
  // Shows the box modally; returns the code of the pressed button.
  virtual qint64 ShowPlainBox(const PlainBox& box) = 0;
};

// Installs the presenter every box goes through and returns the previous one; nullptr puts back
// the presenter of real Qt dialogs. The caller keeps ownership.
Presenter* SetPresenter(Presenter* presenter);

// What the boxes show of the preferences and the music player, which stand on floors above this one.
class Host {
 public:
  virtual ~Host() = default;
  // The preferences ask that a box brings the program to the front.
  virtual bool BringsProgramForward() const = 0;
  // The version check found no newer program.
  virtual bool IsLatestVersion() const = 0;
  // The music player by the name the user knows it by, and the caption of its scripts.
  virtual QString PlayerName() const = 0;
  virtual QString PlayerScriptsCaption() const = 0;
  // Starts the music player.
  virtual void StartPlayer() = 0;
};

// Installs the host the boxes ask, as the program starts, and returns the previous one; the caller keeps
// ownership. Without one a box brings nothing forward, takes the program for the latest, names no player
// and starts none.
Host* SetHost(Host* host);

// --- everyday boxes ---

// Every box shows at most this much of each of its texts; texts often carry what a server or a file
// said, and a huge one would freeze the program while Qt lays it out.
inline constexpr qsizetype kMaxBoxCharacters = 2000;
inline constexpr qsizetype kMaxBoxLines = 40;
// The text as a box shows it: whole when within the bounds, else its start marked as cut.
QString BoundedText(const QString& text);

QString kTitleError();
QString kTitleNotification();
QString kTitleRetryConfirmation();

void SimpleError(const QString& message, const QString& explanation = QString());
void SimpleNotification(const QString& message, const QString& explanation = QString());
bool RetryConfirmation(const QString& message, const QString& explanation);
bool ContinueConfirmation(const QString& message, const QString& explanation);
bool OverwriteWarning(const QString& message, const QString& explanation);
bool QuitWarning(const QString& message, const QString& explanation);
// A question whose two buttons say what they do. `keep` is the default and Escape's, so that nothing is
// lost by pressing Return; true when `act` was pressed.
bool ChoiceConfirmation(const QString& message, const QString& explanation, const QString& act, const QString& keep);
void ClipboardCopyNotification(const QString& message, const QString& explanation, const QString& textToCopy);

// A failure whose cause can last and comes again by itself (the network down, a proxy that refuses,
// for every site and every track): one box for one cause at a time. While the box for `cause` is open
// the same failure shows no box of its own; its message goes to the status line and the debug log.
void RecurringError(const QString& cause, const QString& message, const QString& explanation = QString());
// The box RecurringError opened for `cause` is still open.
bool RecurringErrorOpen(const QString& cause);
// The status line RecurringError writes to; the main window installs its own (empty: none).
void SetStatusLine(std::function<void(const QString& text)> show);

// Brings the program to the front when the preferences ask for it; every box calls it first.
void ActivateMe();

// --- dialogs that lead to an action of their own ---

enum class iTunesScriptsInstallerResponse : qint64 { Install = 0, Uninstall = 1, Reinstall = 2, Cancel = 3 };

// The fatal-error dialog for an exception that reached the application unhandled.
void HandleException(const std::exception& error);
// The problem-report window that the fatal-error dialog's "詳細..." opens: it is shown modally and
// returns when closed. The problem-report window registers itself here.
using ProblemReportOpener = std::function<void(const std::exception& error, bool allowEmptyComment)>;
void SetProblemReportOpener(ProblemReportOpener opener);

// The player's download page is offered only where one is configured; else the box only tells.
void iTunesNotInstalled(bool tooOld);
void iTunesNotStarted();
// No player runs and none can be started; offers the download page as iTunesNotInstalled does.
void NoPlayerRunning();
// Without a session bus the program cannot reach any player.
void NoSessionBus();
// A player the program started, by the name the user knows it by. `instead`: the player started in its
// place, when there is one.
// It ended before it came onto the bus: with what it wrote (`said`), and how it ended (exitCode, or the
// signal that ended it; both -1 where that is not known).
void PlayerQuitAtStart(const QString& player, const QString& said, int exitCode, int signal, const QString& instead);
// It runs but never came onto the bus: it does not speak MPRIS, or only with a package (`package`) or a
// plugin (`plugin`) of its own that the user adds or switches on.
void PlayerSpeaksNoMpris(const QString& player, const QString& package, const QString& plugin, const QString& instead);
// Its entry could not be run; `error`: why, in the words of the start (empty where none were had).
void PlayerCannotStart(const QString& player, const QString& error, const QString& instead);
// destinationFolder is the add-on's folder as a native path; it must not be empty.
iTunesScriptsInstallerResponse iTunesScriptsInstallerConfirmation(bool installed, const QString& destinationFolder);

// The readable name of an exception's type, as the fatal-error dialog shows it.
QString ExceptionTypeName(const std::exception& error);

}  // namespace modMsg
