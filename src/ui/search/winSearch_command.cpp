// The search command: the Search button starts a search with every engine whose preference and
// keyword conditions hold, cancels a running one, or with Alt opens the browser's web search.

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "controls/QVSearchField.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/SearchSession.h"
#include "ui/search/SearchWindowHost.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/ServiceSettings.h"
#include "util/SongText.h"
#include "util/WebAddress.h"
#include "util/modIO.h"
#include "util/modMsg.h"

QString winSearch::kGoogleSearchURL() {
  return ServiceSettings::Value(QStringLiteral("search/web_page"));
}

QString winSearch::kGoogleQueryLyrics() {
  return QCoreApplication::translate("winSearch", "Lyrics");
}

void winSearch::SearchBtn_Action(bool webSearchKey) {
  std::shared_ptr<iTunesStatus> forTrack = std::exchange(cooperationTrack_, nullptr);
  if (searchBtn_->text() != u"検索") {
    CancelSearch();
    return;
  }
  // A search cooperation started waits on no box: following the player goes on, and the status line
  // says why nothing was searched.
  const bool byCooperation = forTrack != nullptr;
  const auto notSearched = [&](const QString& why) {
    SearchWindowHost::Instance()->ChangeStatus(QStringLiteral("検索: ") + forTrack->Title + QStringLiteral(" は") +
                                               why);
  };
  if (fieldTitle_->IsEmpty() && fieldArtist_->IsEmpty() && fieldLyrics_->IsEmpty() && fieldTV_->IsEmpty()) {
    if (byCooperation) return notSearched(QStringLiteral("検索するキーワードがないため、検索しませんでした"));
    modMsg::SimpleError(QStringLiteral("検索キーワードが入力されていません。"),
                        QStringLiteral("少なくとも 1 つのキーワードを入力する必要があります。"));
    fieldTitle_->setFocus();
    return;
  }
  if (webSearchKey) {
    OpenWebSearch();
    return;
  }
  if (!SearchSession::AnyChosen()) {
    if (byCooperation)
      return notSearched(QStringLiteral("検索サイトが 1 つも選択されていないため、検索しませんでした"));
    modMsg::SimpleError(QStringLiteral("検索サイトが 1 つも選択されていません。"),
                        QStringLiteral("検索メニューから検索に使用する歌詞サイトを選択してください。"));
    return;
  }

  searchCanceled = false;
  stoppedAtTopHit = false;
  searchTrack_ = std::move(forTrack);
  const auto keyword = [](const QVSearchField* field) {
    return field->IsEmpty() ? QString() : SongText::Keyword(field->text());
  };
  queryTitle = keyword(fieldTitle_);
  queryArtist = keyword(fieldArtist_);
  queryLyrics = keyword(fieldLyrics_);
  queryTV = keyword(fieldTV_);

  // The requests go out first; the window's own changes are made while the answers are on their way.
  // A search started before the window was built goes on, unless its keywords are not these.
  qint64 started = std::exchange(takenOverStarted_, 0);
  if (started > 0 && !session_->Query().Same(Query())) {
    session_->Cancel();
    started = 0;
  }
  if (started == 0) started = session_->Start(Query());
  SearchStatusChanged(true);
  if (started > 0) {
    if (modPrefs::search_autoCancelFilter) filterSelect_->setCurrentIndex(0);
    // Every started engine may already be done (the Sing365 engine sends nothing): the search ends
    // here then, once.
    SearchDone();
    return;
  }
  searchCanceled = true;
  SearchStatusChanged(false);
  // A chosen service without an address is named: choosing it again would not help.
  const QStringList unconfigured = session_->Unconfigured();
  const QString notConfigured = unconfigured.isEmpty() ? QString()
                                                       : unconfigured.join(QStringLiteral("、")) +
                                                             QStringLiteral(" は未設定のため検索できません。");
  if (searchTrack_) {
    // Cooperation's search: the status line says why, with no box.
    SearchWindowHost::Instance()->ChangeStatus(
        QStringLiteral("検索: ") + searchTrack_->Title + QStringLiteral(" を検索できるサイトがありませんでした（") +
        (notConfigured.isEmpty() ? QStringLiteral("選択されたサイトはどれも、このキーワードでは検索しません")
                                 : notConfigured.chopped(1)) +
        QStringLiteral("）"));
    return;
  }
  modMsg::SimpleError(QStringLiteral("検索対象となるサイトがありませんでした。"),
                      notConfigured + QStringLiteral("キーワードに対して適切な検索サイトが見当たりませんでした。"
                                                     "他のサイトを選択するか、検索キーワードを変更してください。"));
  SearchWindowHost::Instance()->ChangeStatus(QString());
}

void winSearch::CancelSearch() {
  if (searchCanceled) return;
  searchCanceled = true;
  session_->Cancel();
  SearchWindowHost::Instance()->ChangeStatus(QString());
  SearchStatusChanged(false);
}

void winSearch::OpenWebSearch() {
  QString query = kGoogleQueryLyrics();
  for (const QVSearchField* field : {fieldTitle_, fieldArtist_, fieldLyrics_, fieldTV_})
    if (!field->text().isEmpty() && !field->IsEmpty()) query += u' ' + field->text();
  const QString page = kGoogleSearchURL();
  if (!WebAddress::IsWeb(page)) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("winSearch: no web-search page is configured"));
    modMsg::SimpleError(QStringLiteral("Web 検索のページが設定されていません。"),
                        QStringLiteral("設定ファイルに Web 検索のページのアドレスを指定してください。"));
    return;
  }
  modIO::OpenWebPage(page + QString::fromLatin1(query.toUtf8().toPercentEncoding()));
}
