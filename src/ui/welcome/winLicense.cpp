/*
 * Builds the agreement dialog and turns each way of leaving it into one stored answer. instance()
 * makes the window on first use; its constructor sets up the frame, adds the controls and centres
 * the result. The buttons and reject() write modPrefs::system_licence and end the dialog through
 * done(), while closeEvent() writes it only as long as answered_ is still false.
 */
#include "ui/welcome/winLicense.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "controls/QVTextArea.h"
#include "prefs/modPrefs.h"
#include "ui/welcome/WelcomeKit.h"

QPointer<winLicense> winLicense::current_;

namespace {

// The rectangles in CreateControls are worked out by hand for this size. The text and "同意する" both
// end at x = 580 (20 + 560, 480 + 100), 20 short of the right edge; the text ends at y = 296 and
// the buttons start at 311. A change here means changing them too.
const QSize kContentSize(600, 350);

}  // namespace

// The literals join into one string, so a line ends only where a \n stands, not where a literal
// does.
QString winLicense::AgreementText() {
  return QStringLiteral(
      "ソフトウェア使用許諾契約書\n"
      "\n"
      "　本契約は、Quavero（付属する文書および本ソフトウェアを通じて提供されるネットワークサービスを含み、以下"
      "「本ソフトウェア」といいます）をご利用になる前にお読みいただくものです。本ソフトウェアは、歌詞サイトから"
      "曲の歌詞を検索してダウンロードし、お使いの音楽プレーヤーに届けるアプリケーションです。本ソフトウェアをイン"
      "ストール、使用またはアクセスした時点で、お客様は本契約のすべての条項に同意したものとみなされます。本契約は、"
      "お客様と本ソフトウェアの配布者であるQuavero開発チーム（以下「配布者」といいます）との間の契約です。本契約"
      "に同意いただけない場合、本ソフトウェアを使用することはできません。本ソフトウェアとその複製をすべて削除して"
      "ください。\n"
      "\n"
      "1. 総則　配布者はお客様に、本ソフトウェアを使用する非独占的な権利を許諾します。本ソフトウェアが販売また"
      "は譲渡されるものではありません。本契約で明示的に許諾されていない権利は、すべて配布者に留保されます。\n"
      "\n"
      "2. 著作権法等の適用　本ソフトウェアがインターネットから取得する歌詞などのデータは、その権利者に帰属し、"
      "著作権法その他の知的財産に関する法令で保護されている場合があります。お客様はそれらの法令を守り、取得した"
      "データを個人で楽しむ目的にのみ使用し、第三者に提供してはなりません。データの取得が不適切とされる場合は、"
      "本ソフトウェアを使用しないでください。\n"
      "\n"
      "3. インストールの制限　本ソフトウェアは、お客様ご自身が所有するコンピュータに、個人で使用する目的でのみ"
      "インストールできます。不特定多数の人が利用できるコンピュータにはインストールできません。\n"
      "\n"
      "4. 再配布の制限　配布者の事前の許可なく、本ソフトウェアを記録媒体やネットワークを通じて再配布することは"
      "できません。\n"
      "\n"
      "5. 営利目的での使用の禁止　本ソフトウェアを営利目的で使用すること、販売することおよび貸与することはでき"
      "ません。\n"
      "\n"
      "6. 使用者の制限　歌詞の提供を業とする団体に属する方、その関係者、その他配布者が不適切と判断した方は、配布"
      "者の事前の許可なく本ソフトウェアをインストールまたは使用することはできません。\n"
      "\n"
      "7. 解析または改変行為の禁止　本ソフトウェアを逆コンパイル、逆アセンブルその他の方法で解析すること、改変"
      "すること、および改変されたものを使用することはできません。\n"
      "\n"
      "8. 管理用サーバへの接続に関する同意　本ソフトウェアは、歌詞の検索と取得のために歌詞サイトに接続します。"
      "また、設定されている場合には、更新の確認、問題の報告、検索、ヘルプの表示などのために配布者のサーバに接続"
      "します。お客様はこれらの接続に同意するものとします。\n"
      "\n"
      "9. サードパーティの提供するサービスに関する免責　配布者以外の者が運営するネットワークサービス（歌詞サイト"
      "を含みます）について、配布者はその内容、正確性および利用可能性を一切保証しません。\n"
      "\n"
      "10. 免責事項　本ソフトウェアは現状のまま提供されます。配布者は、本ソフトウェアが特定の目的に適合すること、"
      "確実に動作すること、および継続して利用できることを一切保証せず、本ソフトウェアの使用または使用できない"
      "ことによって生じたいかなる損害についても責任を負いません。\n"
      "\n"
      "11. 契約の適用範囲　本契約は、本契約が付属するバージョンの本ソフトウェアにのみ適用されます。別のバージョン"
      "には、そのバージョンに付属する契約が適用されます。ただし、一度同意された契約は、終了するまで効力を持ちます。\n"
      "\n"
      "12. 賠償責任と契約の終了　お客様が本契約に違反した場合、お客様は配布者に生じた損害を賠償するものとし、本"
      "契約は終了します。契約が終了した場合、お客様は本ソフトウェアを削除しなければなりません。\n"
      "\n"
      "13. 準拠法　本契約は日本法に準拠します。");
}

// current_ is a QPointer and turns null by itself when the window is destroyed, so the next call
// builds a new one with answered_ false again.
winLicense* winLicense::instance() {
  if (!current_) current_ = new winLicense();
  return current_;
}

winLicense::winLicense() : QDialog(nullptr) {
  Layout();
  CreateControls();
  Event_Open();
}

void winLicense::Layout() {
  WelcomeKit::SetUpModal(this, QStringLiteral("winLicense"), QStringLiteral("ライセンス − Quavero"));
}

void winLicense::CreateControls() {
  QWidget* content = WelcomeKit::NewContent(this, kContentSize);

  description_ = WelcomeKit::NewLabel(
      content, "STlicenceDescription",
      QStringLiteral("本ソフトウェアをご利用いただく場合は、以下のソフトウェア使用許諾契約にご同意頂く必要がございま"
                     "す。良くお読みの上、ご同意いただける場合のみ“同意する”をクリックしてください。"),
      QRect(20, 20, 560, 36));
  description_->setWordWrap(true);

  text_ = new QVTextArea(content);
  text_->setObjectName(QStringLiteral("EFlicenceText"));
  text_->setGeometry(20, 68, 560, 228);
  WelcomeKit::SetFont(text_, 12);
  text_->setReadOnly(true);
  text_->setAcceptRichText(false);
  text_->setTabChangesFocus(true);
  text_->setLineWrapMode(QTextEdit::WidgetWidth);
  text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Has to follow setReadOnly, which replaces the interaction flags with its own; the other way
  // round, selecting by keyboard would be lost.
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  text_->setPlainText(AgreementText());

  // Neither button is the default one: Return gives no consent.
  agree_ = new QPushButton(QStringLiteral("同意する"), content);
  agree_->setObjectName(QStringLiteral("BtnAgree"));
  agree_->setGeometry(480, 311, 100, 20);
  // A push button in a QDialog is auto-default unless told otherwise, and Return would then click
  // it.
  agree_->setAutoDefault(false);
  WelcomeKit::SetFont(agree_, 12);
  connect(agree_, &QPushButton::clicked, this, &winLicense::BtnAgree_Action);

  disagree_ = new QPushButton(QStringLiteral("同意しない"), content);
  disagree_->setObjectName(QStringLiteral("BtnDisagree"));
  disagree_->setGeometry(368, 311, 100, 20);
  disagree_->setAutoDefault(false);
  WelcomeKit::SetFont(disagree_, 12);
  connect(disagree_, &QPushButton::clicked, this, &winLicense::BtnDisagree_Action);

  setTabOrder(text_, agree_);
  setTabOrder(agree_, disagree_);
}

void winLicense::Event_Open() {
  WelcomeKit::OpenCentred(this);
}

// The answer is stored before done(), which emits finished(), so whoever waits for the dialog
// already finds it in the preferences.
void winLicense::BtnAgree_Action() {
  answered_ = true;
  modPrefs::system_licence = true;
  done(QDialog::Accepted);
}

// Ends with done() and not with reject(): the override of reject() calls this method, and the two
// would call each other without end.
void winLicense::BtnDisagree_Action() {
  answered_ = true;
  modPrefs::system_licence = false;
  done(QDialog::Rejected);
}

void winLicense::reject() {
  // Escape declines, as "同意しない" does.
  BtnDisagree_Action();
}

// answered_ keeps a close event that comes after "同意する" from taking the consent back. For a window
// still visible, QDialog::closeEvent calls reject(), which then runs the whole decline.
void winLicense::closeEvent(QCloseEvent* event) {
  // The window manager's close declines too.
  if (!answered_) modPrefs::system_licence = false;
  QDialog::closeEvent(event);
}
