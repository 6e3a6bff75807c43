// The search command: the Search button starts a search with every engine whose preference and
// keyword conditions hold, cancels a running one, or with Alt opens the browser's web search.

#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QPushButton>
#include <QUrl>
#include <utility>

#include "controls/QVSearchField.h"
#include "net/QVSearchSocket.h"
#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "search/MakerServices.h"
#include "ui/main/winMain.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/ServiceSettings.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"
#include "util/modStr.h"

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
  if (fieldTitle_->IsEmpty() && fieldArtist_->IsEmpty() && fieldLyrics_->IsEmpty() && fieldTV_->IsEmpty()) {
    modMsg::SimpleError(QStringLiteral("検索キーワードが入力されていません。"),
                        QStringLiteral("少なくとも 1 つのキーワードを入力する必要があります。"));
    fieldTitle_->setFocus();
    return;
  }
  if (webSearchKey) {
    OpenWebSearch();
    return;
  }
  using namespace modPrefs;
  if (!search_useUtamap && !search_useKashiGet && !search_useUtanet && !search_useLyricsSearchEngine &&
      !search_useSing365com && !search_useMirel && !search_useExtraEngine) {
    modMsg::SimpleError(QStringLiteral("検索サイトが 1 つも選択されていません。"),
                        QStringLiteral("検索メニューから検索に使用する歌詞サイトを選択してください。"));
    return;
  }

  searchCanceled = false;
  completionPending_ = true;
  searchTrack_ = std::move(forTrack);
  SearchStatusChanged(true);
  const auto keyword = [](const QVSearchField* field) {
    return field->IsEmpty() ? QString() : modStr::Alphabet2BytesTo1Byte(field->text());
  };
  queryTitle = keyword(fieldTitle_);
  queryArtist = keyword(fieldArtist_);
  queryLyrics = keyword(fieldLyrics_);
  queryTV = keyword(fieldTV_);
  for (QVSearchSocket* engine : engines_) {
    engine->Done = true;
    engine->Unreachable = false;
  }

  if (StartEngines() > 0) {
    if (search_autoCancelFilter) filterSelect_->setCurrentIndex(0);
    // Every started engine may already be done (the Sing365 engine sends nothing): the search ends
    // here then, once.
    SearchDone();
    return;
  }
  searchCanceled = true;
  completionPending_ = false;
  SearchStatusChanged(false);
  modMsg::SimpleError(QStringLiteral("検索対象となるサイトがありませんでした。"),
                      QStringLiteral("キーワードに対して適切な検索サイトが見当たりませんでした。"
                                     "他のサイトを選択するか、検索キーワードを変更してください。"));
  winMain::instance()->ChangeStatus(QString());
}

qint64 winSearch::StartEngines() {
  using namespace modPrefs;
  const bool singleByte = !modStr::ContainsTwoBytesChar(queryTitle) && !modStr::ContainsTwoBytesChar(queryArtist) &&
                          !modStr::ContainsTwoBytesChar(queryLyrics) && !modStr::ContainsTwoBytesChar(queryTV);
  const bool title = !queryTitle.isEmpty();
  const bool artist = !queryArtist.isEmpty();
  const bool lyrics = !queryLyrics.isEmpty();
  qint64 started = 0;
  startingEngines_ = true;
  const auto start = [&started](QVSearchSocket* engine, qint64 page) {
    if (page >= 0) engine->PageCount = page;
    ++started;
    engine->Search();
  };
  // An engine of the maker's services that is not configured stays out of the search.
  const auto configured = [](const QString& address, const QString& component, const QString& service) {
    if (!address.isEmpty()) return true;
    DebugLog::Event(QStringLiteral("Checkpoint"), component + QStringLiteral(": the ") + service +
                                                      QStringLiteral(" service is not configured; not searched"));
    return false;
  };

  if (search_useUtamap) start(SUtamap(), 0);
  if (search_useUtanet && title) start(SUtanet(), 1);
  if (singleByte && search_useLyricsSearchEngine && (title || artist)) start(SLyricsSearchEngine(), 0);
  if (singleByte && search_useSing365com && (title || artist || lyrics)) start(SSing365(), 0);
  if (search_useMirel &&
      configured(MakerServices::AnimeSongSearchBase(), QStringLiteral("Mirelune"), QStringLiteral("anime-song search")))
    start(SMirel(), -1);
  if (search_useExtraEngine &&
      configured(MakerServices::WebSearchEndpoint(), QStringLiteral("ExtraEngine"), QStringLiteral("web-search")))
    start(SExtraEngine(), 1);
  startingEngines_ = false;
  return started;
}

void winSearch::CancelSearch() {
  if (searchCanceled) return;
  searchCanceled = true;
  completionPending_ = false;
  // Closing a socket that waits for a reply ends its engine at once (code 102, no dialog).
  for (QVSearchSocket* engine : engines_) engine->Close();
  winMain::instance()->ChangeStatus(QString());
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
  QDesktopServices::openUrl(QUrl(page + QString::fromLatin1(query.toUtf8().toPercentEncoding())));
}
