// Following the music player: switching cooperation on and off, the once-a-second look at the track
// the player bridge last reported, the cooperation check boxes and the previous and next buttons, and
// the simplification of a track's title or artist into a search keyword.

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include "controls/MetalFloor.h"
#include "controls/QVSearchField.h"
#include "controls/SegmentedButton.h"
#include "controls/TogglePushButton.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "sites/Lyrics.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"

void winSearch::BindCooperation() {
  connect(syncButton_, &TogglePushButton::Pressed, this, &winSearch::iTunesSyncButton_Pressed);
  // The player bridge holds the toggle's state as soon as it changes, whoever changes it.
  connect(syncButton_, &TogglePushButton::ValueChanged, this, [this](bool on) {
    if (existing() == this) modiTunes::SearchWindow.toggleOn = on;
  });
  connect(syncSearchEnable_, &QCheckBox::clicked, this, &winSearch::iTunesSyncSearchEnable_Action);
  connect(autoSkipMode_, &QCheckBox::clicked, this, &winSearch::iTunesAutoSkipMode_Action);
  connect(trackControl_, &SegmentedButton::Pressed, this, &winSearch::iTunesTrackControl_Pressed);
  connect(iTunesUpdate_, &QTimer::timeout, this, &winSearch::iTunesUpdate_Action);
  // The boxes hold their stored marks before a stored cooperation is resumed.
  syncSearchEnable_->setChecked(modPrefs::system_iTunesSyncSearchEnable);
  autoSkipMode_->setChecked(modPrefs::system_iTunesSyncAutoSkipMode);
  if (modiTunes::MusicAppAvailable()) syncButton_->SetCaption(QStringLiteral("ミュージック連携"));
}

bool winSearch::ContinuousMode() const {
  return syncButton_->Value() && autoSkipMode_->isEnabled() && autoSkipMode_->isChecked();
}

void winSearch::iTunesCooperation(bool on) {
  LastiTunesData.clear();
  LastiTunesStatus = false;
  followedPlayer_ = modiTunes::PlayerBusName;
  followedOwner_ = modiTunes::PlayerOwner;
  startPending_ = false;
  SearchWindowHost* host = SearchWindowHost::Instance();
  if (on) {
    modiTunes::TakeEndNote();  // an end heard before is no news of the player followed from now
    syncButton_->SetValue(true);
    if (modiTunes::Listen(true)) {
      syncSearchEnable_->setEnabled(true);
      autoSkipMode_->setEnabled(syncSearchEnable_->isChecked());
      iTunesUpdate_->start();
      // A player that has not answered yet (one being started) is not named before it is known: the tick
      // says it once it is.
      if (modiTunes::iTunesControllable)
        host->ChangeStatus(modiTunes::ProductName() + QStringLiteral(" 連携を開始しました"));
      else
        startPending_ = true;
      return;
    }
    iTunesCooperation(false);
    if (!modiTunes::iTunesInstalled)
      modMsg::iTunesNotInstalled(false);
    else if (!modiTunes::iTunesExecuted)
      modMsg::iTunesNotStarted();
    return;
  }
  syncButton_->SetValue(false);
  modiTunes::Listen(false);
  syncSearchEnable_->setEnabled(false);
  autoSkipMode_->setEnabled(false);
  iTunesUpdate_->stop();
  // One line for one end: the player's name, and how it ended where the program heard it.
  const QString player = modiTunes::PlayerName();
  const QString note = modiTunes::TakeEndNote();
  host->ChangeStatus(player + QStringLiteral(" 連携を終了しました") +
                     (note.isEmpty() ? QString() : QStringLiteral("（") + note + QStringLiteral("）")));
}

void winSearch::iTunesUpdate_Action() {
  // One failure gives one dialog: the ticks that fall while it is open do nothing.
  if (tickBusy_) return;
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(tickBusy_);

  if (!modiTunes::iTunesInstalled) {
    iTunesUpdate_->stop();
    modMsg::iTunesNotInstalled(false);
    iTunesCooperation(false);
    return;
  }
  if (!modiTunes::iTunesExecuted) {
    // A player the bridge launched is given its time to come onto the bus: not running yet is not
    // "not started".
    // Nor is a player that crashed while it was followed, for a while: the user may be restarting it.
    if (modiTunes::Launching() || modiTunes::AwaitingReturn()) return;
    iTunesUpdate_->stop();
    // One the program heard end (a crash it waited for) is told by the line that ends cooperation.
    if (LastiTunesStatus || modiTunes::EndHeard())
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("iTunes ended"));
    else
      modMsg::iTunesNotStarted();
    LastiTunesStatus = false;
    // How it ended, where the program heard it, is on the line that ends cooperation.
    iTunesCooperation(false);
    return;
  }
  LastiTunesStatus = true;
  // The player followed is known now: cooperation began with it, whichever was followed before. Its
  // track is taken up at the next tick, as it would be after the switch.
  if (startPending_ && modiTunes::iTunesControllable) {
    startPending_ = false;
    followedPlayer_ = modiTunes::PlayerBusName;
    followedOwner_ = modiTunes::PlayerOwner;
    SearchWindowHost::Instance()->ChangeStatus(modiTunes::ProductName() + QStringLiteral(" 連携を開始しました"));
    return;
  }
  // The bridge follows another player now (the one that plays, or the one left when the last quit); the
  // names of one connection are one player. Both status lines say so first; its track is taken up at
  // the next tick.
  if (modiTunes::iTunesControllable && modiTunes::PlayerBusName != followedPlayer_) {
    const bool samePlayer = !followedOwner_.isEmpty() && modiTunes::PlayerOwner == followedOwner_;
    const bool switched = !followedPlayer_.isEmpty() && !samePlayer;
    followedPlayer_ = modiTunes::PlayerBusName;
    followedOwner_ = modiTunes::PlayerOwner;
    if (switched) {
      const QString said = modiTunes::ProductName() + QStringLiteral(" 連携に切り替えました");
      SearchWindowHost::Instance()->ChangeStatus(said);
      resultCount_->SetText(said);
      return;
    }
  }
  followedOwner_ = modiTunes::PlayerOwner;
  const std::shared_ptr<iTunesStatus> status = modiTunes::Status;
  if (!modiTunes::iTunesControllable || !status || status->PlayerStatus == 0) return;

  const QChar sep(1);
  const QString key = status->Title + sep + status->Artist + sep + QString::number(status->ID);
  if (key.compare(LastiTunesData, Qt::CaseInsensitive) == 0) return;
  // A player that has just started or restarted may name no track yet: there is nothing to search for
  // until it names its title, and it is taken up then.
  const bool untitled = status->Title.trimmed().isEmpty();
  if (untitled && status->Artist.trimmed().isEmpty()) return;
  // A new track is taken up once its file's read has told whether it carries lyrics: the skip rules
  // act on what the file holds, not on a guess.
  if (status->CannotCarryBecause == trackfile::NoLyricsBecause::Reading) return;
  LastiTunesData = key;
  // A search still running was for the track before: its winner must not reach this one. Nor does its
  // download hold this track's behind it.
  if (IsSearching()) PushSearchButton();
  SearchWindowHost::Instance()->LeaveTracksBut(*status);
  if (untitled) {
    // An artist alone finds any of the artist's songs, whose lyrics are not this track's: it is said,
    // and continuous mode goes on.
    SearchWindowHost::Instance()->ChangeStatus(QStringLiteral("検索: ") + status->Artist +
                                               QStringLiteral(" の曲にタイトルがないため、検索しません"));
    if (ContinuousMode()) modiTunes::PlayerControl(1, status->Player);
    return;
  }

  const auto keyword = [](const QString& text) {
    return modPrefs::itunes_searchPreprocess ? SearchOptimization(text) : text;
  };
  fieldTitle_->SetText(keyword(status->Title));
  fieldArtist_->SetText(keyword(status->Artist));
  fieldLyrics_->SetText(QString());
  fieldTV_->SetText(QString());

  SearchWindowHost* host = SearchWindowHost::Instance();
  const QString head = QStringLiteral("検索: ") + status->Title;
  if (!status->LyricsAvailable && modPrefs::itunes_skipUnsupportedSongs) {
    host->ChangeStatus(head + QStringLiteral(" には歌詞を設定できません") +
                       modiTunes::CannotCarryReason(status->CannotCarryBecause, status->CannotCarryDetail));
    if (ContinuousMode()) modiTunes::PlayerControl(1, status->Player);
    return;
  }
  if (modPrefs::itunes_showLyricsInMainWindow) {
    auto record = std::make_shared<Lyrics>();
    record->Title = status->Title;
    record->Artist = status->Artist;
    record->Credit = QStringLiteral("アーティスト　") + status->Artist;
    record->LyricsText = status->Lyrics;
    record->Source = modiTunes::ProductName();
    record->InternalSource = modiTunes::ProductName();
    record->Language = QStringLiteral("Japanese");
    record->Ready = true;
    host->ShowPlayerLyrics(record);
  }
  if (!status->Lyrics.isEmpty() && modPrefs::itunes_skipSongsWithLyrics) {
    host->ChangeStatus(head + QStringLiteral(" には既に歌詞が設定されています"));
    if (ContinuousMode()) modiTunes::PlayerControl(1, status->Player);
    return;
  }
  if (modPrefs::system_iTunesSyncSearchEnable) {
    if (searchBtn_->text() != u"検索") PushSearchButton();
    cooperationTrack_ = std::make_shared<iTunesStatus>(*status);
    PushSearchButton();
    return;
  }
  host->ChangeStatus(head + QStringLiteral(" には歌詞がありません (自動検索オフ)"));
}

void winSearch::iTunesSyncButton_Pressed() {
  iTunesCooperation(syncButton_->Value());
}

void winSearch::iTunesSyncSearchEnable_Action() {
  modPrefs::system_iTunesSyncSearchEnable = syncSearchEnable_->isChecked();
  const bool on = syncSearchEnable_->isEnabled() && syncSearchEnable_->isChecked();
  autoSkipMode_->setEnabled(on);
  if (on) LastiTunesData.clear();
}

void winSearch::iTunesAutoSkipMode_Action() {
  modPrefs::system_iTunesSyncAutoSkipMode = autoSkipMode_->isChecked();
  if (autoSkipMode_->isEnabled() && autoSkipMode_->isChecked()) LastiTunesData.clear();
}

void winSearch::iTunesTrackControl_Pressed(qint64 index) {
  modiTunes::PlayerControl(index == 0 ? -1 : 1);
}

namespace {

// True when `ending` first occurs in `text` at its very end (letter case ignored): a text that holds
// the ending further ahead as well does not count as ending with it.
bool EndsWithFirstOccurrence(const QString& text, const QString& ending) {
  const qsizetype at = text.indexOf(ending, 0, Qt::CaseInsensitive);
  return at >= 0 && at == text.size() - ending.size();
}

}  // namespace

QString winSearch::SearchOptimization(const QString& input) {
  if (input.isEmpty()) return input;
  QString t = input;
  static const char* const pairs[][2] = {{"\\(", "\\)"}, {"\\[", "\\]"}, {"~", "~"},   {"<", ">"},   {"\"", "\""},
                                         {"＜", "＞"},   {"（", "）"},   {"［", "］"}, {"【", "】"}, {"｛", "｝"},
                                         {"〈", "〉"},   {"〔", "〕"},   {"‘", "’"},   {"“", "”"},   {"〝", "〟"},
                                         {"-", "-"},     {"−", "−"},     {"—", "—"},   {"〜", "〜"}, {"～", "～"}};
  for (const auto& pair : pairs) t = modStr::RemoveBetween(t, QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));

  if (EndsWithFirstOccurrence(t, QStringLiteral("..."))) {
    if (t.size() > 3) t.chop(3);
  } else if (EndsWithFirstOccurrence(t, QStringLiteral("…"))) {
    if (t.size() > 1) t.chop(1);
  }
  const QString x = t;

  for (int year = 1960; year <= 2099; ++year) {
    t.replace(QString::number(year), QStringLiteral(" "));
    t.remove(QLatin1Char('\'') + QString::number(year).right(2));
  }
  t.replace(QChar(0x3000), QLatin1Char(' '));
  t.replace(QStringLiteral("  "), QStringLiteral(" "));
  t.replace(QChar(0xFF1F), QLatin1Char('?'));
  t.replace(QChar(0xFF01), QLatin1Char('!'));
  const qsizetype feat = t.indexOf(QStringLiteral(" feat."), 0, Qt::CaseInsensitive);
  if (feat >= 0) t.truncate(feat);
  const QString trimmed = modStr::SuperTrim(t);
  return trimmed.isEmpty() ? x : trimmed;
}
