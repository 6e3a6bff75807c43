// Writing lyrics into the current track, after the checks and the questions the preferences ask for.

#include <errno.h>

#include <QCoreApplication>
#include <QDir>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/QuitSignals.h"
#include "player/LyricsTarget.h"
#include "player/modAE.h"
#include "player/modiTunes.h"
#include "player/modiTunes_internal.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "trackfile/TrackFile.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace modiTunes {

QString CannotCarryReason(trackfile::NoLyricsBecause because, const QString& detail) {
  using B = trackfile::NoLyricsBecause;
  switch (because) {
    case B::NotLocal: return QStringLiteral("（このコンピュータ上のファイルではありません）");
    case B::Missing: return QStringLiteral("（曲のファイルが見つかりません）");
    case B::Unreadable: return QStringLiteral("（曲のファイルを読み込めません）");
    case B::ReadOnly: return QStringLiteral("（曲のファイルは読み込み専用です）");
    case B::Format:
      return !trackfile::FormatNamesWhatItHolds(detail)
                 ? QStringLiteral("（この形式のファイルには保存できません）")
                 : QStringLiteral("（この形式のファイルには保存できません：") + detail + u'）';
    case B::Tag:
      return detail.isEmpty() ? QStringLiteral("（曲のファイルのタグを書き換えられません）")
                              : QStringLiteral("（曲のファイルのタグを書き換えられません：") + detail + u'）';
    case B::Mismatch: return QStringLiteral("（曲のファイルの先頭が形式と一致しません）");
    case B::Reading: return QStringLiteral("（曲のファイルを読み込み中です）");
    case B::Damaged:
      return detail.isEmpty() ? QStringLiteral("（曲のファイルの構造が壊れているため読み込めません）")
                              : QStringLiteral("（曲のファイルの構造が壊れているため読み込めません：") + detail + u'）';
    case B::Streams: return QStringLiteral("（曲のファイルに複数のストリームがあります）");
    case B::NoAudio: return QStringLiteral("（曲のファイルに音声データがありません）");
    case B::Nothing: break;
  }
  return QString();
}

namespace {

const QString kNotSet = QStringLiteral("歌詞を設定できませんでした");
const QString kCancelled = QStringLiteral("歌詞の設定をキャンセルしました");

bool Ask(const std::function<bool()>& hook) {
  return hook && hook();
}

// Cooperation on, continuous mode enabled and ticked, read in that order.
bool ContinuousMode() {
  return CooperationToggleOn() && Ask(SearchWindow.continuousEnabled) && Ask(SearchWindow.continuousTicked);
}

void NotResponding() {
  modMsg::SimpleError(ProductName() + QStringLiteral("が応答していません。"),
                      ProductName() + QStringLiteral("でダイアログを表示している場合は閉じてください。"));
}

QString Quoted(const QString& text) {
  return QStringLiteral("“") + modStr::GetFirstLine(text) + QStringLiteral("...”");
}

// What the user is told about a track that cannot carry lyrics: the reason found for this track, and
// what in the file keeps them out where that is known.
QString CannotCarryExplanation(trackfile::NoLyricsBecause because, const QString& detail) {
  using B = trackfile::NoLyricsBecause;
  const QString named = detail.isEmpty() ? QString() : modStr::NL + detail + u'。';
  switch (because) {
    case B::NotLocal:
      return QStringLiteral(
          "ストリーミングやネットワーク上の曲など、このコンピュータ上のファイルではない曲には歌詞を設定でき"
          "ません。");
    case B::Missing: return QStringLiteral("曲のファイルが見つかりません。");
    case B::Unreadable: return QStringLiteral("曲のファイルを読み込めません。");
    case B::ReadOnly: return QStringLiteral("曲のファイルは読み込み専用です。");
    case B::Format:
      return QStringLiteral("この形式のファイルには歌詞を保存できません。") +
             (trackfile::FormatNamesWhatItHolds(detail) ? named : QString());
    case B::Tag: return QStringLiteral("曲のファイルのタグは、内容を損なわずに書き換えることができません。") + named;
    case B::Mismatch: return QStringLiteral("曲のファイルの先頭が、ファイル名の示す形式のものではありません。");
    case B::Reading: return QStringLiteral("曲のファイルを読み込み中です。");
    case B::Damaged: return QStringLiteral("曲のファイルの構造が壊れているため、読み込めません。") + named;
    case B::Streams:
      return QStringLiteral("曲のファイルには複数のストリームが含まれているため、歌詞を保存できません。") + named;
    case B::NoAudio: return QStringLiteral("曲のファイルに音声データがありません。") + named;
    case B::Nothing: break;
  }
  return QString();
}

// The advice to users whose library lies on network storage: the option that pauses playback while a
// track is written, named by its caption on the player's tab.
QString NetworkAdvice() {
  const QString name = ProductName();
  return name + QStringLiteral("ライブラリをネットワーク (NAS) に保存している場合は、") +
         QStringLiteral("環境設定画面の“") + name +
         QStringLiteral("”タブで“一時停止して歌詞を適用する (ネットワーク上のライブラリ)”オプションを") +
         QStringLiteral("有効にしてください。");
}

// Whether the advice fits a failed write: the file lies on another computer, the option is off, and the
// cause is one that the network or the player's hold on the file can bring (not a full disk, a missing
// permission or the journal, which lies on this computer).
bool AdviceFits(const detail::FileWrite& write) {
  using F = trackfile::WriteFailure;
  const F failure = write.result.failure;
  return write.network && !modPrefs::itunes_pauseBeforeApply &&
         (failure == F::Changed || failure == F::NotWhole || failure == F::Unreadable || failure == F::System);
}

// Why lyrics were not written, as the user is told it, for every refusal and failure in the two tables
// below: what the status line says, and the box's headline and explanation. A refused write answers
// `line` where it shows no box and kNotSet after one; a failed write shows the box and answers `line`.
struct NotWritten {
  QString line;
  QString headline;  // empty: never a box
  QString explanation;
};

// The texts of a write refused before it began, by the decision's verdict: `named` is the track the
// status line and the box name, `song` the song of the lyrics.
NotWritten RefusalText(LyricsTarget::Verdict verdict, const iTunesStatus& named, const LyricsTarget::Song& song) {
  using V = LyricsTarget::Verdict;
  const QString title = QStringLiteral("《") + named.Title + QStringLiteral("》");
  switch (verdict) {
    case V::Write: break;
    case V::OtherPlayer: {
      // The program follows another player now than the one whose track the lyrics are for.
      const QString switched = ProductName() + QStringLiteral(" 連携に切り替えたため、");
      return {switched + title + QStringLiteral("に歌詞を設定しませんでした"),
              switched + title + QStringLiteral("に歌詞を設定できません。"),
              {}};
    }
    case V::TrackEnded:
      return {title + QStringLiteral("の再生が終了しているため、歌詞を設定しませんでした"),
              QStringLiteral("設定しようとした曲の再生が終了しています。"),
              {}};
    case V::CannotCarry:
      return {named.Title + QStringLiteral(" には歌詞を設定できません") +
                  CannotCarryReason(named.CannotCarryBecause, named.CannotCarryDetail),
              title + QStringLiteral("には歌詞が設定できません。"),
              CannotCarryExplanation(named.CannotCarryBecause, named.CannotCarryDetail)};
    case V::FileReplaced: {
      // Another file took the place of the one the lyrics were fetched for.
      const QString what = title + QStringLiteral("のファイルが別のファイルに置き換えられたため、");
      return {what + QStringLiteral("歌詞を設定しませんでした"), what + QStringLiteral("歌詞を設定できません。"),
              QStringLiteral("歌詞をダウンロードしている間に、曲のファイルが置き換えられました。")};
    }
    case V::OtherTitle:
    case V::OtherArtist:
      // After a download only: the status line says it.
      return {LyricsTarget::OtherSongText(verdict, song, named), {}, {}};
  }
  return {};
}

// The texts of a write into the track's file that failed, by its cause: the status line's words in
// parentheses, and the box's explanation with what became of the track. `advice`: the box ends with the
// advice to users whose library lies on network storage.
NotWritten FailureText(const trackfile::WriteResult& result, const iTunesStatus& track, bool advice) {
  using F = trackfile::WriteFailure;
  const QString system = QString::fromLocal8Bit(std::strerror(result.error));
  QString cause;
  QString why;
  switch (result.failure) {
    case F::DiskFull:
      cause = result.folder.isEmpty()
                  ? QStringLiteral("ディスクの空き容量が足りません")
                  : QDir::toNativeSeparators(result.folder) + QStringLiteral(" のディスクの空き容量が足りません");
      why = result.folder.isEmpty() ? QStringLiteral("ディスクの空き容量が足りません。")
                                    : QStringLiteral("次のフォルダのあるディスクの空き容量が足りません：") +
                                          QDir::toNativeSeparators(result.folder) + modStr::NL;
      why += QStringLiteral("空き容量を増やしてから、もう一度適用してください。");
      break;
    case F::NoPermission:
      cause = QStringLiteral("曲のファイルに書き込む権限がありません");
      why = QStringLiteral("曲のファイルまたはそのフォルダに書き込む権限がありません。");
      break;
    case F::Changed:
      cause = QStringLiteral("書き込み中に曲のファイルが変更されました");
      why = QStringLiteral("書き込みの間に、曲のファイルがほかのプログラムによって変更、移動または削除されました。");
      break;
    case F::Journal:
      cause = QStringLiteral("書き込みの記録を作成できません");
      why = QStringLiteral("書き込みの記録を作成できませんでした（") +
            QDir::toNativeSeparators(trackfile::JournalFolder()) + QStringLiteral("）：") + system;
      break;
    case F::NotWhole:
      cause = QStringLiteral("書き込んだ内容を確認できません");
      why = QStringLiteral("書き込んだ内容が正しいことを確認できませんでした。");
      break;
    case F::Unconfirmed:
      // The write went to its end: the track may hold the lyrics where its path no longer leads.
      cause = QStringLiteral("書き込みは終わりましたが、曲のファイルを読み直せません");
      return {QStringLiteral("歌詞を設定できたか確認できませんでした（") + cause + QStringLiteral("）"),
              QStringLiteral("《") + track.Title + QStringLiteral("》に歌詞を設定できたか確認できませんでした。"),
              QStringLiteral("書き込みは最後まで行われましたが、その後に曲のファイルを読み直せなかったため（ディスクが"
                             "取り外されたなど）、歌詞が設定されたかどうかを確認できませんでした。") +
                  modStr::NL +
                  QStringLiteral("歌詞は設定されている可能性があります。曲のファイルのあるディスクがQuaveroの実行中に"
                                 "再び使えるようになると、もう一度確かめます。") +
                  (advice ? modStr::NL + NetworkAdvice() : QString())};
    case F::Unreadable:
      cause = QStringLiteral("曲のファイルを読み込めません");
      why = QStringLiteral("曲のファイルを読み込めませんでした：") + system;
      break;
    case F::System:
      cause = system;
      why = QStringLiteral("曲のファイルに書き込めませんでした：") + system;
      break;
    case F::None:
    case F::CannotCarry:
    case F::Replaced: break;
  }
  why +=
      modStr::NL + (result.unfinished ? QStringLiteral("書き込みは、曲のファイルのあるディスクが再び使えるようになった"
                                                       "とき、または次にQuaveroを起動したときに完了します。")
                                      : QStringLiteral("曲のファイルは元のままです。"));
  return {kNotSet + QStringLiteral("（") + cause + QStringLiteral("）"),
          QStringLiteral("《") + track.Title + QStringLiteral("》に歌詞を設定できませんでした。"),
          advice ? why + modStr::NL + NetworkAdvice() : why};
}

// A write refused before it began says so in a box where the user asked for it, and where a track that
// cannot carry lyrics was not cooperation's choice; else on the status line, so that a download's write
// never waits on a box.
QString Refused(LyricsTarget::Verdict verdict, const LyricsTarget::Request& request, const iTunesStatus& track,
                bool manual) {
  using V = LyricsTarget::Verdict;
  if (verdict == V::Write) return QString();
  const iTunesStatus& named =
      (verdict == V::OtherPlayer || verdict == V::TrackEnded) && request.target ? *request.target : track;
  const LyricsTarget::Song song = request.onlySong.value_or(LyricsTarget::Song());
  switch (verdict) {
    case V::OtherPlayer:
      DebugLog::Event(QStringLiteral("Checkpoint"),
                      QStringLiteral("SetLyrics: the track fetched for is another player's: ") + named.Player);
      break;
    case V::TrackEnded:
      if (!manual)
        DebugLog::Event(QStringLiteral("Checkpoint"),
                        QStringLiteral("SetLyrics: the track fetched for no longer plays"));
      break;
    case V::FileReplaced:
      DebugLog::Event(QStringLiteral("Error"),
                      QStringLiteral("SetLyrics: the track's file was replaced: ") + track.Url);
      break;
    case V::OtherTitle:
    case V::OtherArtist:
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("SetLyrics: the lyrics are of another song: ") +
                                                        song.title + QStringLiteral(" / ") + song.artist);
      break;
    case V::Write:
    case V::CannotCarry: break;
  }
  const NotWritten text = RefusalText(verdict, named, song);
  const bool box = !text.headline.isEmpty() && (manual || (verdict == V::CannotCarry && !request.byCooperation));
  if (!box) return text.line;
  modMsg::SimpleError(text.headline, text.explanation);
  return kNotSet;
}

// A box about a file that does not answer opens once the write's call has ended, from the event loop:
// while it stays open, the downloads after it and the writes into other disks go on.
void TellOnceEnded(const QString& message, const QString& explanation) {
  QTimer::singleShot(0, QCoreApplication::instance(), [message, explanation] {
    if (!platform::QuitRequested) modMsg::SimpleError(message, explanation);
  });
}

// The track's file has not answered for Timings.fileNoAnswerMs (a file server gone). A write that has
// begun goes on by itself and ends whole, when the file answers or at the next start; one that has not
// begun (the file did not answer its read, or it waited behind another file's work on the same disk that
// does not answer, which the box names) never does.
QString FileNotAnswering(const detail::FileWrite& write, const iTunesStatus& track) {
  const qint64 seconds = std::max<qint64>(1, (Timings.fileNoAnswerMs + 999) / 1000);
  const QString advice = write.network && !modPrefs::itunes_pauseBeforeApply ? modStr::NL + NetworkAdvice() : QString();
  const QString check =
      QStringLiteral("ファイルのあるディスクやネットワーク上の場所（NAS など）に接続できるか確認してください。");
  if (!write.begun && !write.hanging.isEmpty() && write.hanging != QUrl(track.Url).toLocalFile()) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("SetLyrics: the work of another file on the track's disk "
                                                            "does not answer (") +
                                                 write.hanging + QStringLiteral("); nothing was written: ") +
                                                 track.Url);
    const QString hanging = QDir::toNativeSeparators(write.hanging);
    TellOnceEnded(QStringLiteral("《") + track.Title + QStringLiteral("》に歌詞を設定できませんでした。"),
                  QStringLiteral("同じディスクにある次のファイルが") + QString::number(seconds) +
                      QStringLiteral("秒以上応答していないため、曲のファイルへの書き込みを始められませんでした：") +
                      modStr::NL + hanging + modStr::NL + check + modStr::NL +
                      QStringLiteral("曲のファイルは元のままです。") + advice);
    return kNotSet + QStringLiteral("（同じディスクの ") + hanging + QStringLiteral(" が応答していません）");
  }
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("SetLyrics: the track's file does not answer") +
                                               (write.begun ? QStringLiteral("; the write goes on: ")
                                                            : QStringLiteral("; nothing was written: ")) +
                                               track.Url);
  const QString outcome =
      write.begun
          ? QStringLiteral(
                "書き込みは、ファイルが応答したとき、または次にQuaveroを起動したときに、完了するか元に戻されます。")
          : QStringLiteral("曲のファイルは元のままです。");
  const QString explanation = QStringLiteral("曲のファイルが") + QString::number(seconds) +
                              QStringLiteral("秒以上応答していません。") + check + modStr::NL + outcome + advice;
  TellOnceEnded(QStringLiteral("《") + track.Title + QStringLiteral("》のファイルが応答していません。"), explanation);
  return kNotSet + (write.begun ? QStringLiteral("（曲のファイルが応答していません。書き込みは、応答したときか次の起動"
                                                 "時に完了するか元に戻されます）")
                                : QStringLiteral("（曲のファイルが応答していません）"));
}

// The track's disk holds work that has not moved for Timings.fileNoAnswerMs (a write cut off by a file
// server gone, or the settling of one): a write would only wait behind it. The status line says so, and
// names the file when it is another than the track's; nothing is asked, paused or written.
QString DiskHangs(const QString& hanging, const iTunesStatus& track) {
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("SetLyrics: a file on the track's disk does not answer: ") + hanging);
  if (hanging == QUrl(track.Url).toLocalFile())
    return QStringLiteral("応答しない曲のファイルへの書き込みが終わっていないため、歌詞を設定できませんでした");
  return QStringLiteral("同じディスクの応答しないファイル（") + QDir::toNativeSeparators(hanging) +
         QStringLiteral("）の処理が終わっていないため、歌詞を設定できませんでした");
}

// A write that did not happen: the track turned out to be another file or one that cannot carry
// lyrics (the checks before), or the file work failed, which the box explains by its cause.
QString WriteFailed(const detail::FileWrite& write, const iTunesStatus& track, bool manual, bool byCooperation) {
  using F = trackfile::WriteFailure;
  const trackfile::WriteResult& result = write.result;
  // A quit cut the wait short: nobody is told; the next start finishes what the write began.
  if (platform::QuitRequested) return kNotSet;
  if (result.failure == F::Replaced) return Refused(LyricsTarget::Verdict::FileReplaced, {}, track, manual);
  if (result.failure == F::CannotCarry) {
    iTunesStatus refused = track;
    refused.CannotCarryBecause = result.because;
    refused.CannotCarryDetail = result.reason;
    return Refused(LyricsTarget::Verdict::CannotCarry, {nullptr, std::nullopt, byCooperation}, refused, manual);
  }
  const NotWritten text = FailureText(result, track, AdviceFits(write));
  modMsg::SimpleError(text.headline, text.explanation);
  return text.line;
}

// What the status line says when a write that did not answer ends after all.
QString EndedLate(const trackfile::WriteResult& result, const QString& title) {
  if (result.Written())
    return QStringLiteral("応答しなかった曲のファイルへの書き込みが終わり、《") + title +
           QStringLiteral("》に歌詞を設定しました");
  if (result.failure == trackfile::WriteFailure::Unconfirmed)
    return QStringLiteral("応答しなかった《") + title +
           QStringLiteral(
               "》のファイルへの書き込みは終わりましたが、曲のファイルを読み直せないため、歌詞が設定された"
               "かは確認できていません（ディスクが再び使えるようになったときに確かめます）");
  return QStringLiteral("応答しなかった《") + title + QStringLiteral("》のファイルへの書き込みは失敗しました（") +
         (result.unfinished ? QStringLiteral("次にQuaveroを起動したときに完了します")
                            : QStringLiteral("曲のファイルは元のままです")) +
         QStringLiteral("）");
}

// The two moments of the check before a write.
enum class Moment { BeforeQuestions, BeforeWriting };

// The check before a write, made before the questions and again right before writing, over the player's
// record as it is now: its file read when it is still being read (the write reads it anyway), what only
// that moment asks (a track that plays; a player that answers, and the file's identity looked at), where
// the lyrics may go (LyricsTarget::Decide) and no work on the track's disk that does not answer. The
// first check makes the track seen `target` unless the lyrics were fetched for another. Empty when the
// write may go on, `track` then the record checked; else what the write answers.
QString CheckTrack(Moment moment, const iTunesStatus* fetchedFor, std::optional<iTunesStatus>& target,
                   LyricsTarget::Request& request, bool manual, std::shared_ptr<iTunesStatus>& track) {
  track = detail::Settled(Status);
  if (platform::QuitRequested) return kNotSet;
  if (track->CannotCarryBecause == trackfile::NoLyricsBecause::Reading) return FileNotAnswering({}, *track);
  if (moment == Moment::BeforeQuestions) {
    if (track->PlayerStatus == 0) {
      modMsg::SimpleError(ProductName() + QStringLiteral("で曲が再生されていません。"));
      return kNotSet;
    }
    target = fetchedFor ? *fetchedFor : *track;
    request.target = &*target;
  } else {
    if (!iTunesControllable) {
      NotResponding();
      return kNotSet;
    }
  }
  // Right before writing the file is looked at, off this thread: a file that does not answer at once is
  // held to its identity by the write.
  const trackfile::Readiness ready = trackfile::ReadinessOf(track->Url, track->File, int(Timings.fileNoAnswerMs),
                                                            moment == Moment::BeforeWriting && target->File.known);
  // A write asked for by a download reports its refusal on the status line.
  if (const QString refused = Refused(LyricsTarget::Decide(request, *track, ready.file), request, *track, manual);
      !refused.isEmpty())
    return refused;
  if (!ready.hanging.isEmpty()) return DiskHangs(ready.hanging, *track);
  return QString();
}

// The questions before a write, about the track `seen`: lyrics it holds already, the confirmation and the
// overwrite warning the preferences ask for. Empty when the write goes on; else what it answers.
QString Questions(const QString& lyrics, const QString& title, const QString& artist, bool manual,
                  const iTunesStatus& seen) {
  bool overwriteQuestion = false;
  if (!seen.Lyrics.isEmpty()) {
    if (lyrics.compare(seen.Lyrics, Qt::CaseInsensitive) == 0) {
      if (ContinuousMode()) PlayerControl(1, seen.Player);
      return QStringLiteral("既に同じ歌詞が設定されています");
    }
    switch (modPrefs::itunes_overwrite) {
      case 0: overwriteQuestion = true; break;
      case 1: break;
      case 2:
        if (!manual) return QStringLiteral("既に歌詞が設定されています");
        overwriteQuestion = true;
        break;
      default:
        DebugLog::Event(QStringLiteral("Error"), QStringLiteral("SetLyrics: Unknown value for itunes_overwrite!"));
        overwriteQuestion = true;
    }
  }
  if (modPrefs::itunes_confirmBeforeApplying &&
      !modMsg::ContinueConfirmation(
          title + QStringLiteral(" / ") + artist + modStr::NL + Quoted(lyrics),
          QStringLiteral("この歌詞を《") + seen.Title + QStringLiteral("》に設定してもよろしいですか？")))
    return kCancelled;
  if (overwriteQuestion && !modMsg::OverwriteWarning(QStringLiteral("《") + seen.Title +
                                                         QStringLiteral("》には、既に歌詞が設定されています。") +
                                                         modStr::NL + QStringLiteral("上書きしてもよろしいですか？"),
                                                     QStringLiteral("現在の歌詞 ") + Quoted(seen.Lyrics) + modStr::NL +
                                                         QStringLiteral("新しい歌詞 ") + Quoted(lyrics)))
    return kCancelled;
  return QString();
}

// A pause or resume of a write that `player` (`name` to the user) did not answer: under cooperation
// nobody sits by to close a box, and it is only logged; else the box names the player it was for.
void CommandFailed(const QString& name, const QString& player) {
  if (CooperationToggleOn())
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("SetLyrics: ") + player + QStringLiteral(" did not answer"));
  else
    modMsg::SimpleError(name + QStringLiteral("に接続できませんでした。"));
}

// Writes the lyrics into the file of `track` (expected to be `file`), the player paused first when
// `pausing`, and answers the status text. The file work runs off the main thread; the program goes on
// answering, and the window stays the user's. Its answer goes to `ended` as soon as the file work ends,
// from whatever event loop runs then, and playback resumes there: only the return waits for that loop.
QString WriteFile(const QString& lyrics, const iTunesStatus& track, const trackfile::FileIdentity& file, bool pausing,
                  bool manual, bool cooperation, const std::function<void(const QString&)>& status,
                  const std::function<void(const QString&)>& ended) {
  modAE::EventRecord event;
  modAE::SetRawData(event, QStringLiteral("data"), QStringLiteral("utxt"), modAE::StringToUTXT(lyrics));
  // Every command of this write goes to the player of the track written into; paused by the program,
  // it stays the one followed until it is resumed.
  const QString player = track.Player.isEmpty() ? PlayerBusName : track.Player;
  const QString owner = track.Player.isEmpty() ? PlayerOwner : track.PlayerOwner;
  // Named as the user knows it now: by its end it may have gone, and another be followed.
  const QString playerName = ProductName();
  struct Tail {
    bool over = false;
    bool waitTold = false;
    QString answer;
  };
  const auto tail = std::make_shared<Tail>();
  const auto end = [tail, track, lyrics, player, owner, playerName, pausing, manual, cooperation, status,
                    ended](const detail::FileWrite& write) {
    if (std::exchange(tail->over, true)) return;
    // The wait has ended: the status line no longer says it waits while a box tells how the write went.
    if (tail->waitTold && status) status(QString());
    const trackfile::WriteResult& result = write.result;
    QString answer;
    // A player that quit or crashed during the write is sent nothing more; the answer says so.
    const bool gone = !detail::OnBus(player, owner);
    const bool noAnswer = write.noAnswer && !platform::QuitRequested;
    const bool next = !noAnswer && result.Written() && ContinuousMode();
    if (noAnswer) {
      answer = FileNotAnswering(write, track);
    } else if (result.Written()) {
      // Only the record of the track written into: the player may have moved on during a long write.
      if (Listening && Status && Status->ID == track.ID && Status->Url == track.Url) Status->Lyrics = lyrics;
      if (next && !gone) PlayerControl(1, player);
      answer = QStringLiteral("歌詞を設定しました");
    } else {
      DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Failed to set lyrics to iTunes: ") + result.reason);
      answer = WriteFailed(write, track, manual, cooperation);
    }
    if (gone && (pausing || next)) {
      DebugLog::Event(QStringLiteral("Checkpoint"),
                      QStringLiteral("SetLyrics: ") + player + QStringLiteral(" left the bus during the write"));
      answer += QStringLiteral("（") + playerName + QStringLiteral(" が終了したため、") +
                (pausing ? QStringLiteral("再生を再開しませんでした") : QStringLiteral("次の曲へ進みませんでした")) +
                QStringLiteral("）");
      if (pausing) detail::Release();
    } else if (pausing) {
      detail::SendCommand(
          QStringLiteral("PlayPause"), 1, player, [] { detail::Release(); },
          [playerName, player] { CommandFailed(playerName, player); });
    }
    tail->answer = answer;
    ended(answer);
  };
  // The write begins once the player has answered the pause, or its time to answer has passed: a player
  // that reads the file while it plays has stopped reading it by then.
  const auto begun = std::make_shared<bool>(false);
  const auto begin = [=, text = event.Text(QStringLiteral("data")).value_or(QString())] {
    if (std::exchange(*begun, true) || tail->over || platform::QuitRequested) return;
    detail::WriteTrackFile(
        track.Url, text, file, end,
        [tail, status] {
          if (!status) return;
          status(QStringLiteral("ネットワーク上の曲のファイルへの書き込みを待っています..."));
          tail->waitTold = true;
        },
        [status, title = track.Title](const trackfile::WriteResult& result) {
          // A write that did not answer ends after all: the status line says how, with no box long after.
          if (status) status(EndedLate(result, title));
        });
  };
  if (pausing) {
    detail::Hold(player);
    detail::SendCommand(QStringLiteral("PlayPause"), 1, player, begin,
                        [playerName, player] { CommandFailed(playerName, player); });
    QTimer::singleShot(int(2 * Timings.callLimitMs), QCoreApplication::instance(), begin);
  } else {
    begin();
  }
  // A quit cut the wait short: nobody is told; the write goes on until the program ends.
  if (!detail::Await([&] { return tail->over; }))
    end({{trackfile::WriteFailure::System, ECANCELED, QStringLiteral("the program quit during the write")}});
  return tail->answer;
}

// Steps after listening has been switched on: the player's state, the check, the questions, the check
// again and the write; answers the status text. A write into the file hands its answer to `ended` as
// soon as the file work ends (WriteFile).
QString Write(const QString& lyrics, const QString& title, const QString& artist, bool manual,
              const iTunesStatus* fetchedFor, const LyricsTarget::Song* onlySong, bool byCooperation,
              const std::function<void(const QString&)>& status, const std::function<void(const QString&)>& ended) {
  if (!iTunesExecuted || (!manual && AwaitingReturn())) {
    // After a download the status line names the track not written; the user asked: the box.
    if (!manual) {
      // The track recorded when nothing played names no title: the lyrics' own names the song.
      const QString song = fetchedFor && !fetchedFor->Title.isEmpty() ? fetchedFor->Title : title;
      // No player has answered in this run: none ended, none runs.
      const QString why = PlayerIdentity.isEmpty() && !AwaitingReturn()
                              ? QStringLiteral("プレーヤーが起動していないため、《")
                              : PlayerName() + QStringLiteral(" が終了したため、《");
      return why + song + QStringLiteral("》に歌詞を設定しませんでした");
    }
    modMsg::iTunesNotStarted();
    return kNotSet;
  }
  if (!iTunesControllable) UpdateStatus();
  if (!iTunesControllable) {
    NotResponding();
    return kNotSet;
  }
  if (!Status) {
    modMsg::SimpleError(ProductName() + QStringLiteral("の状況が取得できませんでした。"));
    return ProductName() + QStringLiteral("の状況が取得できませんでした");
  }
  // The track the lyrics are for: the one fetched for, else the one the first check sees. The questions
  // are about the record checked: the timer may put a new record in Status while they are open.
  std::optional<iTunesStatus> target;
  LyricsTarget::Request request{nullptr, std::nullopt, byCooperation};
  if (onlySong) request.onlySong = *onlySong;
  std::shared_ptr<iTunesStatus> track;
  if (const QString answer = CheckTrack(Moment::BeforeQuestions, fetchedFor, target, request, manual, track);
      !answer.isEmpty())
    return answer;
  if (const QString answer = Questions(lyrics, title, artist, manual, *track); !answer.isEmpty()) return answer;

  // Right before writing, the player's current track is read again: the lyrics go only into the
  // track they are meant for.
  UpdateStatus();
  if (!Status) {
    modMsg::SimpleError(ProductName() + QStringLiteral("が終了しているため、歌詞を設定できません。"));
    return kNotSet;
  }
  if (const QString answer = CheckTrack(Moment::BeforeWriting, fetchedFor, target, request, manual, track);
      !answer.isEmpty())
    return answer;
  const bool pausing = modPrefs::itunes_pauseBeforeApply && track->PlayerStatus != 2;
  return WriteFile(lyrics, *track, target->File, pausing, manual, request.byCooperation, status, ended);
}

}  // namespace

QString SetLyrics(const QString& lyrics, const QString& title, const QString& artist, bool manual,
                  const iTunesStatus* fetchedFor, const LyricsTarget::Song* onlySong, bool byCooperation,
                  const std::function<void(const QString&)>& status) {
  // One write at a time: one asked for while another waits for an answer or for its file (a finished
  // download, the user's Apply) does not start, and says why.
  static bool writing = false;
  if (writing) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("SetLyrics: another write is under way"));
    const QString busy = QStringLiteral("ほかの歌詞の設定が終わっていないため、歌詞を設定できませんでした");
    if (status) status(busy);
    return busy;
  }
  writing = true;
  const bool startedListening = !Listening;
  if (startedListening) {
    // Not followed meanwhile, the players' last answers may be old: the player in use is chosen from
    // fresh ones, as switching cooperation on chooses it (not one paused while another plays).
    const quint64 fresh = detail::NextRound();
    detail::ListenForWrite();
    detail::AwaitRound(fresh);
  }
  // The call ends once, when its answer is known: at once, or when the file work ends.
  auto over = std::make_shared<bool>(false);
  const std::function<void(const QString&)> end = [over, startedListening, status](const QString& answer) {
    if (std::exchange(*over, true)) return;
    writing = false;
    // Cooperation switched on while the write ran listens on.
    if (startedListening && !CooperationToggleOn()) Listen(false);
    if (status) status(answer);
  };
  struct Unwound {
    const std::function<void(const QString&)>& end;
    ~Unwound() { end(kNotSet); }
  } unwound{end};
  const QString answer = Write(lyrics, title, artist, manual, fetchedFor, onlySong, byCooperation, status, end);
  end(answer);
  return answer;
}

QString SetDownloadedLyrics(const QString& lyrics, const Lyrics& record, const iTunesStatus* fetchedFor,
                            const LyricsTarget::Plan& plan, const std::function<void(const QString&)>& status) {
  const LyricsTarget::Song song = LyricsTarget::SongOf(record);
  return SetLyrics(lyrics, record.Title, record.Artist, false, fetchedFor, plan.sameSongOnly ? &song : nullptr,
                   plan.byCooperation, status);
}

}  // namespace modiTunes
