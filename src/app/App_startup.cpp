// The start-up sequence: the event loop's first event turns the bare process into the running program.
// A quit requested by any step ends it on the spot.

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoopLocker>
#include <QImage>
#include <QLayout>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

#include "app/App.h"
#include "app/QVXService.h"
#include "controls/LyricsField.h"
#include "diagnostics/winDebug.h"
#include "diagnostics/winExceptionError.h"
#include "download/LyricsDownloader.h"
#include "net/ProxySettings.h"
#include "net/SpawnedChild.h"
#include "platform/BusyPointer.h"
#include "platform/CursorBlink.h"
#include "platform/ResidentMemory.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "resources/BundleResources.h"
#include "search/SearchWindowLink.h"
#include "sites/modQV.h"
#include "trackfile/TrackFile.h"
#include "ui/main/MainSearchHost.h"
#include "ui/main/winFloatingLyrics.h"
#include "ui/main/winMain.h"
#include "ui/menus/QVMenu.h"
#include "ui/search/winSearch.h"
#include "ui/welcome/winFirstRun.h"
#include "ui/welcome/winLicense.h"
#include "util/RuntimeException.h"
#include "util/ServiceSettings.h"
#include "util/TextCodec.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace {

// The platform this program writes into the preferences file.
const QString kEnvironment = QStringLiteral("Linux");

QString LockFilePath() {
  QString folder = App::LockFolder;
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("Quavero.lock"));
}

// Takes the lock "Quavero"; false only when another process holds it.
bool TakeSingleInstanceLock() {
  App::QVX = std::make_unique<QLockFile>(LockFilePath());
  // Never judge a held lock stale by its age: only a holder that has ended frees it.
  App::QVX->setStaleLockTime(0);
  if (App::QVX->tryLock(0)) return true;
  if (App::QVX->error() == QLockFile::LockFailedError) return false;
  // The lock folder is unusable: one instance cannot be told from two, so run rather than refuse.
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("Single instance lock unavailable (") +
                                               QString::number(App::QVX->error()) + QStringLiteral(")"));
  return true;
}

// What settling the journal found that the user must know, shown once the start-up has ended.
QList<std::function<void()>> gLeftoversNotices;

void ShowLeftoversNotices() {
  while (!gLeftoversNotices.isEmpty()) gLeftoversNotices.takeFirst()();
}

QString Paths(const QStringList& paths) {
  QString text;
  for (const QString& path : paths)
    if (!path.isEmpty()) text += modStr::NL + QDir::toNativeSeparators(path);
  return text;
}

// A track a cut-off write left that could not be mended now, and why.
QString DamagedText(const trackfile::Leftovers::Damaged& damaged) {
  using Why = trackfile::Leftovers::Damaged::Why;
  const QString track = damaged.track.isEmpty() ? QStringLiteral("（記録からは読み取れません）")
                                                : QDir::toNativeSeparators(damaged.track);
  const QString cut = QStringLiteral("次の曲は書き込みの途中で中断され、音声が壊れている可能性があります。");
  const QString kept =
      QStringLiteral("修復に使うファイルは次の場所に残してあります：") + Paths({damaged.undo, damaged.newVersion});
  switch (damaged.why) {
    case Why::Missing:
      return cut + QStringLiteral("曲が見つからないため、修復できませんでした：") + modStr::NL + track + modStr::NL +
             kept + modStr::NL +
             QStringLiteral("曲を元の場所に戻すか、曲のあるディスクを接続すると、書き込みを完了するか取り消します。");
    case Why::Unwritable:
      return cut + QStringLiteral("曲は見つかりましたが、今は読み書きできないため、修復できませんでした（") +
             QString::fromLocal8Bit(std::strerror(damaged.error)) + QStringLiteral("）：") + modStr::NL + track +
             modStr::NL + kept + modStr::NL +
             QStringLiteral(
                 "曲のあるディスクに書き込めるようになると（読み取り専用でなくなるなど）、書き込みを完了す"
                 "るか取り消します。");
    case Why::Unsearched:
      return cut +
             QStringLiteral(
                 "曲のフォルダにあるファイルが多く、すべては確かめられなかったため、中断された曲を見つけ"
                 "られず、修復していません：") +
             modStr::NL + track + modStr::NL + kept + modStr::NL +
             QStringLiteral("中断された曲の名前を変えた場合は、元の名前に戻すと、書き込みを完了するか取り消します。");
    case Why::Unsure:
      return QStringLiteral(
                 "次の曲が、中断された書き込みの後にほかのプログラムで変更されたのか、書き込みの途中のま"
                 "まなのかを判断できませんでした：") +
             modStr::NL + track + modStr::NL +
             (damaged.files.isEmpty()
                  ? QStringLiteral("この書き込みは以前のバージョンのQuaveroが記録したもので、修復に使うファイルが壊"
                                   "れているのか、曲が変更されたのかを見分けられません。")
                  : QStringLiteral("判断に使うファイルが壊れているか見つかりません：") + Paths(damaged.files)) +
             modStr::NL + QStringLiteral("曲はそのままにしてあります。") + kept;
    case Why::Damaged:
      return QStringLiteral("次の曲は書き込みの途中で中断され、音声が壊れています：") + modStr::NL + track +
             modStr::NL + QStringLiteral("修復に使うファイルが壊れているか見つからないため、修復できませんでした：") +
             Paths(damaged.files) + modStr::NL +
             QStringLiteral(
                 "曲と修復に使うファイルはそのままにしてあります。バックアップがある場合は、そこから曲を"
                 "戻してください。");
    case Why::Record:
      return QStringLiteral("次の曲への中断された書き込みの記録が壊れているため、修復できませんでした：") + modStr::NL +
             track + modStr::NL + QStringLiteral("壊れていた記録：") + Paths(damaged.files) + modStr::NL + kept;
    case Why::Changed:
      return QStringLiteral(
                 "次の曲は、書き込みが中断された後に別の内容に変わっていましたが、その音声は書き込みの前の曲"
                 "とも後の曲とも一致しません。中断された書き込みで壊れたままの可能性があるため、曲はそのまま"
                 "にして、修復に使うファイルを残してあります：") +
             modStr::NL + track + modStr::NL +
             (damaged.newVersion.isEmpty() ? QString()
                                           : QStringLiteral("歌詞を書き込んだ曲の全体（そのまま再生できます）：") +
                                                 Paths({damaged.newVersion}) + modStr::NL) +
             (damaged.undo.isEmpty()
                  ? QString()
                  : QStringLiteral("書き込みの前の曲の内容（書き込みを取り消すためのもの）：") + Paths({damaged.undo}));
  }
  return QString();
}

// Whether the track is not at its path now: looked at off this thread (its disk may hang), and taken as
// there when the look does not answer.
bool NotAtItsPath(const QString& track) {
  if (track.isEmpty()) return false;
  const std::optional<trackfile::FileLook> look = trackfile::LookAtFile(QUrl::fromLocalFile(track).toString());
  return look && look->refused && look->refused->because == trackfile::NoLyricsBecause::Missing;
}

// Tracks that a cut-off write left, which were left alone or could not be mended: the user is told
// once which, and why, and where what can mend a damaged one lies; where a track is not at its path (deleted,
// say), the box lets the user remove what was kept to mend it. Files found where the journal keeps its
// own, and none of its, are named where they were put. Only once the user has closed the box is the
// journal told so.
void TellLeftovers(const trackfile::Leftovers& leftovers) {
  if (leftovers.leftAlone.isEmpty() && leftovers.damaged.isEmpty() && leftovers.movedAside.isEmpty()) return;
  QString explanation;
  if (!leftovers.leftAlone.isEmpty()) {
    explanation += QStringLiteral("次の曲は、書き込みが中断された後に別の内容に変わっていたため、そのままにしました：");
    for (const QString& track : leftovers.leftAlone) explanation += modStr::NL + QDir::toNativeSeparators(track);
  }
  for (const trackfile::Leftovers::Damaged& damaged : leftovers.damaged) {
    if (!explanation.isEmpty()) explanation += modStr::NL + modStr::NL;
    explanation += DamagedText(damaged);
  }
  if (!leftovers.movedAside.isEmpty()) {
    if (!explanation.isEmpty()) explanation += modStr::NL + modStr::NL;
    explanation += QStringLiteral(
                       "書き込みの記録用のフォルダに、Quaveroが作ったものではないファイルがあったため、"
                       "削除せずに次の場所へ移しました：") +
                   Paths(leftovers.movedAside);
  }
  const QString title =
      !leftovers.damaged.isEmpty() ? QStringLiteral("中断された歌詞の書き込みを修復できなかった曲があります。")
      : !leftovers.leftAlone.isEmpty() ? QStringLiteral("中断された歌詞の書き込みを完了しなかった曲があります。")
                                       : QStringLiteral("歌詞の書き込みの記録用のフォルダを整理しました。");
  gLeftoversNotices << [title, explanation, leftovers] {
    // Only a track that is not at its path may have been deleted: the user may let its files go. One that
    // is there but cannot be written now has nothing else to mend it.
    trackfile::Leftovers gone;
    trackfile::Leftovers rest = leftovers;
    gone.fileSystem = leftovers.fileSystem;
    rest.damaged.clear();
    // A track that holds another song now may be what the user wanted.
    using Why = trackfile::Leftovers::Damaged::Why;
    for (const trackfile::Leftovers::Damaged& damaged : leftovers.damaged)
      ((damaged.why == Why::Missing && NotAtItsPath(damaged.track)) || damaged.why == Why::Changed ? gone : rest)
              .damaged
          << damaged;
    const bool changed = std::any_of(gone.damaged.cbegin(), gone.damaged.cend(),
                                     [](const trackfile::Leftovers::Damaged& d) { return d.why == Why::Changed; });
    bool letGo = false;
    if (!gone.damaged.isEmpty()) {
      letGo = modMsg::ChoiceConfirmation(
          title,
          explanation + modStr::NL + modStr::NL +
              (changed ? QStringLiteral("曲を別の曲に置き換えたり、曲を削除したりした場合は、修復に使うファイルを削除"
                                        "できます。曲の音声が壊れているときや、曲を別の場所に移したときは、残してお"
                                        "いてください。")
                       : QStringLiteral("曲を削除した場合は、修復に使うファイルを削除できます。曲を別の場所に移したと"
                                        "きや、曲のあるディスクが接続されていないときは、残しておいてください。")),
          QStringLiteral("修復用のファイルを削除"), QStringLiteral("残しておく"));
    } else {
      modMsg::SimpleNotification(title, explanation);
    }
    // A quit closed the box: nobody saw it, and the next start says it again.
    if (App::QuitRequested) return;
    trackfile::RunWork(
        leftovers.fileSystem, QString(),
        [leftovers, gone, rest, letGo] {
          if (!letGo) return trackfile::Told(leftovers);
          trackfile::LetGo(gone);
          trackfile::Told(rest);
        },
        qApp, [] {});
  };
  if (App::AcceptAppleEvent) ShowLeftoversNotices();
}

// Writes whose tracks could not be read back (their disk gone), looked at again once the disk is back:
// lyrics that are there are said on the status line, lyrics that are not in a box.
void TellRechecked(const trackfile::Leftovers& leftovers) {
  for (const QString& track : leftovers.landed) {
    App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("The lyrics written are in the track: ") + track);
    if (winMain* main = winMain::existing())
      main->ChangeStatus(QStringLiteral("ディスクが再び使えるようになり、") + QDir::toNativeSeparators(track) +
                         QStringLiteral(" に歌詞が設定されていることを確かめました"));
  }
  for (const QString& track : leftovers.notLanded) {
    App::DebugEvent(QStringLiteral("Error"), QStringLiteral("The lyrics written are not in the track: ") + track);
    gLeftoversNotices << [track] {
      modMsg::SimpleError(QStringLiteral("曲に歌詞は設定されていませんでした。"),
                          QStringLiteral("書き込みの後に読み直せなかった次の曲を、ディスクが再び使えるようになった"
                                         "ので確かめましたが、歌詞は設定されていませんでした：") +
                              modStr::NL + QDir::toNativeSeparators(track) + modStr::NL +
                              QStringLiteral("もう一度歌詞を適用してください。"));
    };
  }
  if (!leftovers.notLanded.isEmpty() && App::AcceptAppleEvent) ShowLeftoversNotices();
}

// What a settling of the journal did, in the debug log, and what the user must know, told.
void NoteLeftovers(const trackfile::Leftovers& leftovers) {
  const auto note = [](const QString& what, qsizetype count) {
    if (count > 0) App::DebugEvent(QStringLiteral("Checkpoint"), what + QString::number(count));
  };
  note(QStringLiteral("Writes into tracks that were left unfinished were finished: "), leftovers.finished.size());
  note(QStringLiteral("Writes into tracks that were left unfinished were undone: "), leftovers.undone.size());
  note(QStringLiteral("Tracks changed since a write was cut off, left alone: "), leftovers.leftAlone.size());
  note(QStringLiteral("Tracks a cut-off write may have damaged, kept for later: "), leftovers.damaged.size());
  note(QStringLiteral("Copies of tracks left behind removed: "), leftovers.removed.size());
  TellLeftovers(leftovers);
  TellRechecked(leftovers);
}

// Writes into tracks are recorded in the journal from here on. What runs that have ended left (copies,
// writes in place cut off) is settled off the main thread (the files may be many and large), each disk's
// before any write of this run into it, and a disk that hangs holding only its own; what a living run
// holds (one sharing the data folder) is left to it. Then, each time a disk comes or goes, what is kept is
// settled again, this run's writes that a disk cut off included.
trackfile::FolderCheck StartCopyJournal() {
  QString state = App::StateFolder;
  if (state.isEmpty()) state = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if (state.isEmpty()) return {};
  const trackfile::FolderCheck check = trackfile::SetJournalFolder(QDir(state).filePath(QStringLiteral("journal")));
  if (check.state == trackfile::FolderState::Unusable) return check;
  gLeftoversNotices.clear();
  trackfile::SettleLeftovers(qApp, NoteLeftovers);
  return check;
}

// Another process owns the program's bus name (a run that has not ended yet, held by a file that does
// not answer): scripts and the player's calls reach that one or nothing, and the user is told why.
void TellBusNameRefused() {
  if (QVXService::NameRefusal().isEmpty()) return;
  modMsg::SimpleError(QStringLiteral("スクリプトからの呼び出しを受け付けられません。"),
                      QStringLiteral("D-Bus の名前“") + QVXService::kServiceName +
                          QStringLiteral("”をほかのプログラム（まだ終了していない前回のQuaveroなど）が使っているため、"
                                         "プレーヤー用スクリプトなどからの呼び出しはこのQuaveroに届きません。") +
                          modStr::NL + QStringLiteral("そのプログラムが終了してから、Quaveroを起動し直してください。"));
}

// Something other than the program's own folder stood where the journal goes: the user is told once.
void TellJournalCheck(const trackfile::FolderCheck& check) {
  using trackfile::FolderState;
  const QString folder = QDir::toNativeSeparators(trackfile::JournalFolder());
  if (check.state == FolderState::MovedAside) {
    App::DebugEvent(QStringLiteral("Checkpoint"), QStringLiteral("Journal folder kept aside"));
    modMsg::SimpleNotification(QStringLiteral("歌詞の書き込みの記録を置く場所を作り直しました。"),
                               QStringLiteral("記録用のフォルダ（") + folder +
                                   QStringLiteral("）がQuavero自身のフォルダではなかったため、新しく作りました。") +
                                   modStr::NL + QStringLiteral("元の項目は次の名前で残してあります。") + modStr::NL +
                                   QDir::toNativeSeparators(check.aside));
  } else if (check.state == FolderState::Unusable) {
    App::DebugEvent(QStringLiteral("Error"),
                    QStringLiteral("Journal folder unusable: ") + QString::fromLocal8Bit(std::strerror(check.error)));
    modMsg::SimpleError(QStringLiteral("歌詞の書き込みの記録を置く場所を作れませんでした。"),
                        QStringLiteral("記録用のフォルダ（") + folder + QStringLiteral("）：") +
                            QString::fromLocal8Bit(std::strerror(check.error)) + modStr::NL +
                            QStringLiteral("この問題が解決するまで、曲に歌詞を設定することはできません。"));
  }
}

// Option/Alt held at launch: true when the user confirmed both questions.
bool ConfirmPreferencesReset() {
  if (!App::Launch.AltDown()) return false;
  if (!modMsg::ContinueConfirmation(
          QStringLiteral("設定をリセットしてもよろしいですか？"),
          QStringLiteral(
              "Quaveroのすべての設定をリセットする場合は、“続ける”をクリックしてください。Quaveroの動作に問題が"
              "ない場合は、“中止”をクリックしてください。") +
              (App::Launch.resetPreferencesSwitch
                   ? QStringLiteral(
                         "このメッセージは、--reset-preferences を付けてQuaveroを起動した場合に表示されます。")
                   : QStringLiteral(
                         "このメッセージは、Option/Altキーを押しながらQuaveroを起動した場合に表示されます。"))))
    return false;
  return modMsg::ContinueConfirmation(QStringLiteral("本当に設定を破棄してもよろしいですか？"),
                                      QStringLiteral("この操作は取り消しできません。"));
}

void ApplyProxy() {
  if (modPrefs::connection_proxyEnabled && App::Launch.ShiftDown()) {
    modPrefs::x_runtimeProxyEnabled = false;
    // Name the door that was used: the switch when it was given, else the key.
    const QString cause = App::Launch.noProxySwitch ? QStringLiteral("--no-proxy を付けてQuaveroが起動されました。")
                                                    : QStringLiteral("Shiftキーを押したままQuaveroが起動されました。");
    modMsg::SimpleNotification(QStringLiteral("プロキシが一時的に無効に設定されました。"),
                               cause + QStringLiteral("プロキシを有効にするにはQuaveroを再起動してください。"));
  }
  // Each child process gets the proxy, or none, in an environment of its own (net/ChildEnvironment): the
  // program's environment, and with it the credentials, stays untouched. Qt's requests that name no
  // proxy of their own take the same one, never the desktop's.
  ProxySettings::RouteQtRequests();
}

void ReportUpdate() {
  if (!modPrefs::update_go) return;
  if (modPrefs::update_succeed && modPrefs::system_version < modVersion::IVersion()) {
    modMsg::SimpleNotification(QStringLiteral("バージョン") + QString::number(modPrefs::system_version) +
                               QStringLiteral("から") + modVersion::SVersion() +
                               QStringLiteral("へのアップデートに成功しました。"));
  } else {
    modMsg::SimpleError(QStringLiteral("アップデートは行われませんでした。"));
  }
}

// The program's icon is read (an SVG file and the icon plug-in) only once the bus name is taken: no
// window shows before that, and each window takes the application's icon when it is set.
void SetProgramIcon() {
  static bool done = false;
  if (done) return;
  done = true;
  App::setWindowIcon(ProgramIcon());
}

// Runs `work` in the event-loop turn after `window`'s first paint, so that it costs neither the first
// answers nor the first drawing.
class AfterFirstPaint : public QObject {
 public:
  AfterFirstPaint(QWidget* window, std::function<void()> work) : QObject(window), work_(std::move(work)) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      watched->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        work_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> work_;
};

// Whether a search or a download is under way or about to start, or a script had an answer less than
// `nextCallMs` ago and may be about to ask next: the windows' work then waits for it rather than delay it.
bool UserWorkUnderway(qint64 nextCallMs) {
  const winSearch* search = winSearch::existing();
  const LyricsDownloader* downloader = LyricsDownloader::Current();
  return winSearch::SearchRunsBeforeBuilt() || (search && search->IsSearching()) ||
         (downloader && (downloader->DownloadInProgress || !downloader->DownloadQueue.isEmpty())) ||
         QVXService::CalledWithin(nextCallMs);
}

// Runs the steps one per event-loop turn, so that a call arriving meanwhile waits for one step at most;
// while the user's search or download runs, the next step waits until it has ended. A quit drops the rest.
void RunInTurns(std::vector<std::function<void()>> steps) {
  if (steps.empty() || App::QuitRequested) return;
  constexpr int kRecheckMs = 50;
  // A script's next call may come a while after its answer on a busy machine; each step is a window's
  // worth of work.
  constexpr qint64 kNextCallMs = 100;
  QTimer::singleShot(UserWorkUnderway(kNextCallMs) ? kRecheckMs : 0, qApp, [steps = std::move(steps)]() mutable {
    if (UserWorkUnderway(kNextCallMs)) return RunInTurns(std::move(steps));
    const std::function<void()> step = std::move(steps.front());
    steps.erase(steps.begin());
    step();
    RunInTurns(std::move(steps));
  });
}

// Once the main window is drawn: what the first search and the first download would otherwise pay for
// on their way. The hidden windows are built, the decoding tables read, the lyrics fonts loaded, the
// search window drawn once off screen for its fonts and style, and the busy pointer made. All on this
// thread: a thread of its own would keep a heap of its own.
void WarmFirstUses() {
  RunInTurns({
      [] { winSearch::instance(); },
      [] { TextCodec::Prepare(TextCodec::kShiftJIS); },
      [] { TextCodec::Prepare(TextCodec::kEUCJP); },
      [] {
        if (winMain::existing()) winFloatingLyrics::instance();
      },
      [] {
        if (winMain* main = winMain::existing()) main->PrepareLyricsViews();
      },
      [] {
        winSearch* search = winSearch::existing();
        if (!search || search->isVisible()) return;
        search->ensurePolished();
        if (QLayout* layout = search->layout()) layout->activate();
        QImage image(search->size(), QImage::Format_ARGB32_Premultiplied);
        search->render(&image);
      },
      [] { SpawnedChild::FindExecutable(QStringLiteral("curl")); },
      // The pointer a wait for the player or a track's file shows (the write after a download).
      [] { platform::PrepareBusyPointer(); },
      // What the steps used and let go of (the off-screen image, the layouts' scratch, the font files'
      // pages read) goes back to the system rather than stay with the program, and with it the code
      // that only the start ran.
      [] {
        ResidentMemory::HandBackStartUpCode();
        ResidentMemory::Trim();
      },
  });
}

// The preferences applied to the windows, which builds the main window, and the search window shown
// again or following the player built at once; a hidden one is built once the main window is drawn,
// unless a call that needs it built it before.
void BuildWindows() {
  modPrefs::PostProcess();
  if (modPrefs::system_searchWindowVisible || modPrefs::system_iTunesSync) winSearch::instance();
}

void ShowWindows() {
  new AfterFirstPaint(winMain::instance(), WarmFirstUses);
  App::ShowMainWindow();
  winSearch::ShowHeld();
  if (SearchWindowLink* search = SearchWindowLink::Instance()) search->Refresh();
  QVMenu::instance()->EnableItems(QVMenu::FrontWindow());
}

// A step of the start-up run from the event loop: a failure ends the program as one of the start-up does.
void RunStartupStep(const std::function<void()>& step) {
  if (App::QuitRequested) return;
  try {
    step();
  } catch (const std::exception& error) {
    App::Event_UnhandledException(error);
    App::Quit();
  } catch (...) {
    App::Event_UnhandledException(RuntimeException(QStringLiteral("an exception of an unknown type")));
    App::Quit();
  }
}

// Runs `work` once no search or download of the user has been under way for a moment (the caller that
// asked for it reads its answer then: whether the lyrics are ready, their text), or once it has waited
// this long.
void AfterUserWork(std::function<void()> work, QElapsedTimer waited = QElapsedTimer(),
                   QElapsedTimer idle = QElapsedTimer()) {
  constexpr int kLongestWaitMs = 500;
  constexpr int kQuietMs = 15;
  constexpr int kRecheckMs = 2;
  if (!waited.isValid()) waited.start();
  if (UserWorkUnderway(kQuietMs))
    idle.invalidate();
  else if (!idle.isValid())
    idle.start();
  const bool quiet = idle.isValid() && idle.elapsed() >= kQuietMs;
  if (!quiet && waited.elapsed() < kLongestWaitMs && !App::QuitRequested) {
    QTimer::singleShot(kRecheckMs, qApp, [work = std::move(work), waited, idle]() mutable {
      AfterUserWork(std::move(work), waited, idle);
    });
    return;
  }
  work();
}

// A script waited for the start (one that started the program to ask it something) and has had its
// answers: what it asks next, right after the first answer, goes out before the windows' work. The
// windows are built, shown and drawn once its search or download is done (neither needs a window).
void BuildWindowsAfterTheCalls() {
  winSearch::HoldShow = true;
  // Nothing ends the program for want of a window before they are shown; a quit meanwhile lets go.
  static std::unique_ptr<QEventLoopLocker> holdOpen;
  holdOpen = std::make_unique<QEventLoopLocker>();
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { holdOpen.reset(); });
  AfterUserWork([] {
    RunStartupStep(BuildWindows);
    RunStartupStep(ShowWindows);
    holdOpen.reset();
  });
}

void RunStartup() {
  modVersion::Initialize();
  modStr::Initialize();
  modPrefs::InitializeValues();
  App::ListenToPrefs();
  // The maker's anime-song site is known to the site table by the host its settings give.
  modQV::MireluneHost = ServiceSettings::Value(QStringLiteral("maker/anime_song_host"));
  modiTunes::Initialize();
  winDebug::InstallAsLogSink();
  winExceptionError::RegisterAsProblemReportOpener();
  // The search window reaches the main window through its host, whichever of them opens first, and the
  // downloader its outputs.
  MainSearchHost::Register();
  winMain::RegisterOutputs();
  App::setQuitOnLastWindowClosed(true);
  modIO::DisableAutomaticTabbing();
  CursorBlink::StopWhenIdle();
  modIO::InstallPageOpener();

  if (!TakeSingleInstanceLock()) return App::Quit();
  const trackfile::FolderCheck journalCheck = StartCopyJournal();
  // The bus name is ours from here on, so that a call cannot have the bus start a second instance
  // while the start-up waits for the user; until it has finished every call is answered NotStarted.
  QVXService::Claim();
  // The menus and the default font wait for the name: the menu bar's style icon loads Qt's image
  // plug-ins and the font waits for the system's font list, and no window shows before this point.
  QVMenu::instance();
  modPrefs::InitializeFont();
  SetProgramIcon();
  App::HTTPCookieManager = std::make_shared<CookieManager>();

  // From here the start-up waits only for the user's answers to what it shows; a call answered
  // NotStarted meanwhile is told so.
  using Wait = QVXService::StartupWait;
  const QVXService::Waiting waiting(Wait::Answer);
  // A confirmed reset keeps every preference at its default: the file is not read.
  if (!ConfirmPreferencesReset() && !modPrefs::LoadPrefs()) return App::Quit();
  TellJournalCheck(journalCheck);
  App::PrefsIsDirty = true;
  // With the debug tools on, the debug window is there from the start (the preference is read from the
  // file just above, so it is asked only now).
  if (modPrefs::other_useDebugTools) winDebug::instance();

  if (modPrefs::system_environment.compare(kEnvironment, Qt::CaseInsensitive) != 0) {
    modMsg::SimpleError(
        QStringLiteral("読み込まれた設定ファイルは") + modPrefs::system_environment + QStringLiteral("版のものです。"),
        QStringLiteral("このバージョン（") + kEnvironment +
            QStringLiteral("）と互換性のない一部の設定はリセットされます。"));
  }
  modPrefs::system_environment = kEnvironment;

  // The agreement at the first start and at the first start of every new version; declined, the
  // program ends (the preferences are still written, with the agreement not accepted).
  if (!modPrefs::system_licence || modPrefs::system_version != modVersion::IVersion()) {
    modPrefs::system_licence = false;
    App::setQuitOnLastWindowClosed(false);
    const QVXService::Waiting agreement(Wait::Agreement);
    winLicense::instance()->exec();
    App::setQuitOnLastWindowClosed(true);
    if (!modPrefs::system_licence || App::QuitRequested) return App::Quit();
  }
  // The tutorial until it has once been finished; left, the program ends and shows it again next time.
  if (modPrefs::system_firstRun) {
    const QVXService::Waiting tutorial(Wait::Tutorial);
    winFirstRun::instance()->exec();
    if (modPrefs::system_firstRun || App::QuitRequested) return App::Quit();
  }
  App::TutorialCompleted = true;

  ApplyProxy();
  ReportUpdate();
  modPrefs::update_go = false;
  modPrefs::update_succeed = false;
  modPrefs::system_version = modVersion::IVersion();

  winSearch::RegisterAccessor();
  // The program's one downloader, before a caller or a search can queue a page: the main window takes
  // it over when it is built, and shows meanwhile what it did.
  if (!LyricsDownloader::Current()) winMain::KeepReportsUntilOpen(new LyricsDownloader(qApp));
  App::WatchDownloadsForScripts();
  // The start-up has done what answering needs; the calls that waited for it are answered before the
  // windows are made, so that a search among them goes out first.
  App::AcceptAppleEvent = true;
  if (QVXService::AnswerWaitingCalls() > 0) return BuildWindowsAfterTheCalls();
  BuildWindows();
  ShowWindows();
}

}  // namespace

void App::Event_Open() {
  // The dialogs and windows of the start-up may be the only ones open; closing them must not end the
  // program before the main window is up.
  QEventLoopLocker holdOpen;
  try {
    RunStartup();
  } catch (const std::exception& error) {
    SetProgramIcon();
    Event_UnhandledException(error);
    Quit();
  } catch (...) {
    SetProgramIcon();
    Event_UnhandledException(RuntimeException(QStringLiteral("an exception of an unknown type")));
    Quit();
  }
  if (AcceptAppleEvent) QVXService::AnswerWaitingCalls();
  if (AcceptAppleEvent) TellBusNameRefused();
  if (AcceptAppleEvent) ShowLeftoversNotices();
}
