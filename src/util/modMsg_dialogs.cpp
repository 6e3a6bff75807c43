// The fatal-error dialog, the two music-player dialogs and the player-script installer question.

#include <cxxabi.h>

#include <QDesktopServices>
#include <QUrl>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

#include "util/DebugLog.h"
#include "util/ServiceSettings.h"
#include "util/WebAddress.h"
#include "util/modMsg.h"
#include "util/modMsg_dialog.h"
#include "util/modStr.h"

namespace modMsg {

namespace {

// Holds no callable until SetProblemReportOpener stores one, so HandleException tests it before
// the call.
ProblemReportOpener gProblemReportOpener;

// Serves both as the label of the cancel button and as the text the pressed button is compared
// with, so the two stay in step.
const QString kCancel = QStringLiteral("キャンセル");

// The player's download page; none when no web page is configured.
QUrl PlayerDownloadPage() {
  // The address comes from the settings and ends up in QDesktopServices::openUrl, which also opens
  // local files and other schemes; only one that IsWeb accepts is passed on.
  const QUrl page(ServiceSettings::Value(QStringLiteral("player/download_page")));
  if (WebAddress::IsWeb(page)) return page;
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("No download page of the music player is configured"));
  return QUrl();
}

// A notice about the player that offers its download page where one is configured, and is only said
// where there is none.
void OfferDownloadPage(const QString& title, const QString& message, const QString& explanation) {
  const QUrl page = PlayerDownloadPage();
  // An empty URL means that there is nothing to offer: the dialog then has a single button, so its
  // answer is ignored.
  if (page.isEmpty()) {
    Show(NewDialog(title, message, explanation, Icon::Note, QStringLiteral("OK")));
    return;
  }
  const QString question = CurrentHost().PlayerName() + QStringLiteral("のダウンロードページを開きますか？");
  // Without an explanation the question stands alone, so no empty line comes first; otherwise it
  // follows on a line of its own. modStr::NL is empty until modStr::Initialize has run, and the
  // two would then run together.
  MessageDialog d = NewDialog(title, message, explanation.isEmpty() ? question : explanation + modStr::NL + question,
                              Icon::Note, QStringLiteral("開く"));
  SetCancel(d, kCancel);
  // The answer is compared with the dialog's own caption instead of a second literal, so the label
  // can be changed in one place. Any other answer opens nothing.
  if (SameCaption(Show(d), d.action.caption)) QDesktopServices::openUrl(page);
}

}  // namespace

// typeid on a reference to a polymorphic class gives the dynamic type, so a std::runtime_error
// passed as std::exception is still named as std::runtime_error.
QString ExceptionTypeName(const std::exception& error) {
  const char* mangled = typeid(error).name();
  int status = 0;
  // With a null buffer the function allocates the result with malloc, and the caller must free it.
  // A status other than 0 means failure, and the mangled name is used instead.
  char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  const QString name = QString::fromUtf8(status == 0 && readable ? readable : mangled);
  // Must come after the QString has copied the characters. After a failure the pointer is null,
  // which free accepts.
  std::free(readable);
  return name;
}

// There is one slot: a later call replaces the opener set before.
void SetProblemReportOpener(ProblemReportOpener opener) {
  gProblemReportOpener = std::move(opener);
}

void HandleException(const std::exception& error) {
  QString explanation;
  // The hint to update comes first and ends with a line break, so the sentence appended below
  // starts on its own line; on the latest version that sentence is the whole explanation.
  if (!CurrentHost().IsLatestVersion())
    explanation =
        QStringLiteral(
            "お使いのQuaveroは古いバージョンです。Quaveroのアップデートを行うことでこの問題が解消される可能性が"
            "あります。") +
        modStr::NL;
  explanation += QStringLiteral("詳細を確認してエラーリポートを送信するには、“詳細...”ボタンをクリックしてください。");
  // For a std::runtime_error with the text "disk full" the message ends in "(std::runtime_error:
  // disk full)". The text of what() is read as UTF-8.
  const QString message = QStringLiteral("致命的なエラーが発生しました。 (") + ExceptionTypeName(error) +
                          QStringLiteral(": ") + QString::fromUtf8(error.what()) + QStringLiteral(")");
  MessageDialog d = NewDialog(QStringLiteral("致命的なエラー"), message, explanation, Icon::Stop, QStringLiteral("OK"));
  SetAlternate(d, QStringLiteral("詳細..."));
  // Only the OK caption returns here; every other answer goes on to the opener.
  if (SameCaption(Show(d), d.action.caption)) return;
  // Until the problem-report window registers itself, "詳細..." opens nothing.
  if (gProblemReportOpener) gProblemReportOpener(error, true);
}

void iTunesNotInstalled(bool tooOld) {
  const QString player = CurrentHost().PlayerName();
  const QString title = tooOld ? player + QStringLiteral("のアップデートが必要です")
                               : player + QStringLiteral("がインストールされていません");
  const QString message = tooOld ? player + QStringLiteral("のバージョンが古いため、アップデートが必要です。")
                                 : player + QStringLiteral("がインストールされていません。");
  // The empty explanation leaves the download question as the only text below the message.
  OfferDownloadPage(title, message, QString());
}

void NoPlayerRunning() {
  const QString player = CurrentHost().PlayerName();
  OfferDownloadPage(player + QStringLiteral("が起動していません"), player + QStringLiteral("が起動していません。"),
                    QStringLiteral("起動できるプレーヤーが見つかりませんでした。") +
                        QStringLiteral("MPRISに対応したプレーヤーを起動してから、もう一度お試しください。"));
}

void NoSessionBus() {
  // No download page is offered here, since a newly installed player could not be reached without
  // the bus either.
  SimpleError(
      CurrentHost().PlayerName() + QStringLiteral("と連携できません。"),
      QStringLiteral("D-Busのセッションバスに接続できないため、プレーヤーを探すことも起動することもできません。"));
}

namespace {

QString Instead(const QString& instead) {
  // Gives an empty text when there is no substitute player, so callers can append the result
  // without a test. Otherwise the two line breaks leave a blank line before the sentence.
  if (instead.isEmpty()) return QString();
  return modStr::NL + modStr::NL + QStringLiteral("代わりに") + instead + QStringLiteral("を起動します。");
}

}  // namespace

void PlayerQuitAtStart(const QString& player, const QString& said, int exitCode, int signal, const QString& instead) {
  QString how;
  // A signal takes precedence over the exit code: signal 11 with code 0 shows only the signal.
  // Code 0 is shown too, while signal 0 with code -1 adds nothing.
  if (signal > 0)
    how = QStringLiteral("（シグナル %1）").arg(signal);
  else if (exitCode >= 0)
    how = QStringLiteral("（終了コード %1）").arg(exitCode);
  // Both branches are turned into QString because, with QStringBuilder in use, the two sums would
  // have different types and the conditional could not join them.
  const QString explanation = said.isEmpty() ? QString(player + QStringLiteral("は何も出力しませんでした。"))
                                             : QString(player + QStringLiteral("の出力：") + modStr::NL + said);
  Show(NewDialog(player + QStringLiteral("を起動できませんでした"),
                 player + QStringLiteral("は起動してすぐに終了しました") + how + QStringLiteral("。"),
                 explanation + Instead(instead), Icon::Stop, QStringLiteral("OK")));
}

void PlayerSpeaksNoMpris(const QString& player, const QString& package, const QString& plugin, const QString& instead) {
  QString explanation;
  // The package wins when both a package and a plugin are given; with neither, the advice is to
  // use a player that supports MPRIS.
  if (!package.isEmpty())
    explanation = player + QStringLiteral("をMPRISに対応させるには、パッケージ“") + package +
                  QStringLiteral("”をインストールしてください。");
  else if (!plugin.isEmpty())
    explanation = player + QStringLiteral("をMPRISに対応させるには、") + player + QStringLiteral("のプラグイン“") +
                  plugin + QStringLiteral("”を有効にしてください。");
  else
    explanation = QStringLiteral("MPRISに対応したプレーヤーをお使いください。");
  Show(NewDialog(player + QStringLiteral("と連携できません"),
                 player + QStringLiteral("は起動していますが、MPRISに対応していないため連携できません。"),
                 explanation + Instead(instead), Icon::Caution, QStringLiteral("OK")));
}

void PlayerCannotStart(const QString& player, const QString& error, const QString& instead) {
  // The detail in brackets appears only when there is an error text.
  SimpleError(player + QStringLiteral(" を起動できませんでした。"),
              QStringLiteral("アプリケーションが取得できません。") +
                  (error.isEmpty() ? QString() : QStringLiteral("（詳細：") + error + QStringLiteral("）")) +
                  Instead(instead));
}

void iTunesNotStarted() {
  const QString title = CurrentHost().PlayerName() + QStringLiteral("が起動していません");
  const QString message = CurrentHost().PlayerName() + QStringLiteral("が起動していません。");
  const QString explanation = CurrentHost().PlayerName() + QStringLiteral("を起動しますか？");
  MessageDialog d = NewDialog(title, message, explanation, Icon::Note, QStringLiteral("起動する"));
  SetCancel(d, kCancel);
  if (SameCaption(Show(d), d.action.caption)) CurrentHost().StartPlayer();
}

iTunesScriptsInstallerResponse iTunesScriptsInstallerConfirmation(bool installed, const QString& destinationFolder) {
  // Checked before anything is shown, so no dialog appears with a blank destination.
  if (destinationFolder.isEmpty()) throw std::invalid_argument("the add-on's destination folder is missing");
  const QString p = CurrentHost().PlayerName();
  const QString s = CurrentHost().PlayerScriptsCaption();
  QString explanation = s + QStringLiteral("をインストールすることで、") + p +
                        QStringLiteral("とQuaveroをより便利に活用することができます。") + QStringLiteral("たとえば、") +
                        p + QStringLiteral("からQuaveroを起動したり、歌詞を全文検索したりすることが可能になります。");
  // This paragraph names the reinstall and uninstall buttons, which the dialog has only when
  // installed is true; its wording must match their captions below.
  if (installed)
    explanation +=
        modStr::NL + modStr::NL + s + QStringLiteral("は既にインストールされています。") +
        QStringLiteral(
            "古いバージョンからアップデートする場合、もしくは不具合が発生している場合は、“再インストール”を選択して"
            "ください。") +
        s + QStringLiteral(" を取り除く場合は、“アンインストール”を選択してください。");
  explanation += modStr::NL + modStr::NL + QStringLiteral("インストール先: ") + destinationFolder;

  MessageDialog d = NewDialog(QString(), s + QStringLiteral("のインストール"), explanation, Icon::Note,
                              installed ? QStringLiteral("再インストール") : QStringLiteral("インストール"));
  if (installed) SetAlternate(d, QStringLiteral("アンインストール"));
  SetCancel(d, kCancel);
  const QString pressed = Show(d);

  using R = iTunesScriptsInstallerResponse;
  // These captions must equal the ones given to the buttons above. The action button carries
  // either the first or the second, depending on installed, so the table lists both.
  const std::pair<QString, R> answers[] = {{QStringLiteral("インストール"), R::Install},
                                           {QStringLiteral("再インストール"), R::Reinstall},
                                           {QStringLiteral("アンインストール"), R::Uninstall},
                                           {kCancel, R::Cancel}};
  for (const auto& [caption, response] : answers)
    if (SameCaption(pressed, caption)) return response;
  // A caption outside the table is not taken as Cancel but raised as an error, so a button added
  // above also needs an entry in the table.
  throw std::runtime_error("unexpected button in the script installer dialog");
}

}  // namespace modMsg
