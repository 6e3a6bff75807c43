/*
 * Runs the start-up tutorial in one dialog whose pages are the sheets of a stacked widget; the
 * panel's current index is the record of where the user is. The constructor builds the controls
 * before Event_Open, because RefreshUI reads the panel and writes to the buttons and the counter.
 * The page buttons move the index and then call RefreshUI, and the caption it gives the next
 * button decides what the following press does. Each way out writes system_firstRun first and then
 * ends the dialog through Finish.
 */
#include "ui/welcome/winFirstRun.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>

#include "player/modiTunes.h"
#include "prefs/modPrefs.h"
#include "resources/BundleResources.h"
#include "search/MakerServices.h"
#include "ui/prefs/winPrefs.h"
#include "ui/welcome/WelcomeKit.h"
#include "ui/welcome/winFirstRun_pages.h"
#include "util/modMsg.h"

// Becomes null by itself when the dialog is deleted, so the next instance() builds a new one that
// starts at the first page again.
QPointer<winFirstRun> winFirstRun::current_;

namespace {

const QSize kContentSize(600, 360);
const QPoint kPanelOrigin(160, 20);
// The caption is also state: goNextBtn_Action compares the button's text with kNext to tell
// turning a page from finishing.
const QString kNext = QStringLiteral("次のページ");
const QString kStart = QStringLiteral("スタート");
constexpr qint64 kConnectionTab = 6;

// Window coordinates into those of a control placed inside `parent`'s rectangle.
QRect Inside(const QRect& window, const QPoint& parentOrigin) {
  // Only the position moves, the size stays: a title's QRect(170, 35, 400, 20) less the panel's
  // origin (160, 20) gives QRect(10, 15, 400, 20).
  return window.translated(-parentOrigin);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(geometry);
  // A push button in a dialog is auto-default unless told otherwise and would take Return while it
  // has the focus; with this off, Return goes to the default button.
  button->setAutoDefault(false);
  WelcomeKit::SetFont(button, 12);
  return button;
}

}  // namespace

winFirstRun* winFirstRun::instance() {
  if (!current_) current_ = new winFirstRun();
  return current_;
}

winFirstRun::winFirstRun() : QDialog(nullptr) {
  Layout();
  CreateControls();
  Event_Open();
}

void winFirstRun::Layout() {
  WelcomeKit::SetUpModal(this, QStringLiteral("winFirstRun"), QStringLiteral("チュートリアル − Quavero"));
}

void winFirstRun::CreateControls() {
  content_ = WelcomeKit::NewContent(this, kContentSize);

  iconCanvas_ = new QLabel(content_);
  iconCanvas_->setObjectName(QStringLiteral("QVIconCanvas"));
  iconCanvas_->setPixmap(Quavero128().scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  iconCanvas_->setFocusPolicy(Qt::NoFocus);
  iconCanvas_->setGeometry(20, 20, 128, 128);

  panel_ = new QStackedWidget(content_);
  panel_->setObjectName(QStringLiteral("TutorialPanel"));
  panel_->setGeometry(QRect(kPanelOrigin, QSize(420, 280)));
  CreatePages();
  panel_->setCurrentIndex(0);

  separator_ = new QFrame(content_);
  separator_->setObjectName(QStringLiteral("Separator1"));
  separator_->setFrameShape(QFrame::HLine);
  separator_->setFrameShadow(QFrame::Sunken);
  separator_->setGeometry(10, 311, 580, 1);

  // Return turns the page (and on the last page finishes); no button answers Escape.
  next_ = NewButton(content_, "goNextBtn", kNext, QRect(486, 324, 94, 20));
  next_->setDefault(true);
  connect(next_, &QPushButton::clicked, this, &winFirstRun::goNextBtn_Action);
  prev_ = NewButton(content_, "goPrevBtn", QStringLiteral("前のページ"), QRect(380, 324, 94, 20));
  prev_->setEnabled(false);
  connect(prev_, &QPushButton::clicked, this, &winFirstRun::goPrevBtn_Action);
  exit_ = NewButton(content_, "exitBtn", QStringLiteral("終了"), QRect(37, 324, 94, 20));
  connect(exit_, &QPushButton::clicked, this, &winFirstRun::exitBtn_Action);

  // Over the panel's lower right corner, on every page.
  pageCount_ = WelcomeKit::NewLabel(content_, "STPageCount", QStringLiteral("0 / 0"), QRect(479, 281, 91, 21), 10);
  pageCount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  pageCount_->setStyleSheet(QStringLiteral("color: #656565;"));
  pageCount_->raise();

  setTabOrder(next_, prev_);
  setTabOrder(prev_, exit_);
}

void winFirstRun::CreatePages() {
  const QString player =
      modiTunes::PlayerIdentity.isEmpty() ? QStringLiteral("音楽プレーヤー") : modiTunes::PlayerIdentity;
  for (const TutorialPage& page : TutorialPages(player)) {
    auto* sheet = new QWidget(panel_);
    panel_->addWidget(sheet);
    WelcomeKit::NewLabel(sheet, page.titleName, page.title, Inside(QRect(170, 35, 400, 20), kPanelOrigin), 12, true);
    QLabel* text =
        WelcomeKit::NewLabel(sheet, page.textName, page.text, Inside(QRect(170, 60, 400, 209), kPanelOrigin));
    text->setWordWrap(true);
    const QPoint textOrigin(170, 60);
    // Pages are known by label name, not by position: STPage5 is the fourth sheet. If STPage6 were
    // renamed in TutorialPages alone, checks_ would stay null and goNextBtn_Action would
    // dereference it on the last page.
    if (qstrcmp(page.textName, "STPage5") == 0) {
      proxySetup_ = NewButton(text, "Page5ProxySetup", QStringLiteral("プロキシの設定を行う"),
                              Inside(QRect(257, 245, 227, 20), textOrigin));
      connect(proxySetup_, &QPushButton::clicked, this, &winFirstRun::Page5ProxySetup_Action);
    } else if (qstrcmp(page.textName, "STPage6") == 0) {
      const struct {
        const char* name;
        const char* caption;
        int top, width;
        bool ticked;
      } boxes[] = {{"Check61", "邦楽を聴きます", 172, 162, true},
                   {"Check62", "洋楽を聴きます", 194, 162, false},
                   {"Check63", "アニメソング/VOCALOIDを聴きます", 216, 237, false},
                   {"Check64", "新しい曲を良く聴きます", 238, 162, false}};
      // The order of the table matters: entry i becomes checks_[i], which Check61() to Check64()
      // return by fixed index.
      for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(boxes[i].caption), text);
        box->setObjectName(QString::fromLatin1(boxes[i].name));
        box->setGeometry(Inside(QRect(274, boxes[i].top, boxes[i].width, 20), textOrigin));
        box->setChecked(boxes[i].ticked);
        WelcomeKit::SetFont(box, 12);
        checks_[i] = box;
      }
    }
  }
}

QLabel* winFirstRun::PageLabel(const QString& name) const {
  return panel_->findChild<QLabel*>(name);
}

void winFirstRun::Event_Open() {
  WelcomeKit::OpenCentred(this);
  RefreshUI();
}

void winFirstRun::RefreshUI() {
  const int page = panel_->currentIndex();
  const int count = panel_->count();
  if (page == 0) {
    prev_->setEnabled(false);
    next_->setText(kNext);
  } else {
    prev_->setEnabled(true);
    // With seven pages, index 6 is the last: the caption becomes kStart and the counter reads "7 /
    // 7".
    next_->setText(page == count - 1 ? kStart : kNext);
  }
  pageCount_->setText(QString::number(page + 1) + QStringLiteral(" / ") + QString::number(count));
}

void winFirstRun::goNextBtn_Action() {
  if (next_->text() == kNext) {
    panel_->setCurrentIndex(panel_->currentIndex() + 1);
    RefreshUI();
    return;
  }
  const bool japanese = Check61()->isChecked();
  const bool western = Check62()->isChecked();
  const bool anime = Check63()->isChecked();
  const bool newSongs = Check64()->isChecked();
  // With only the first box ticked, as at the start, search_useUtanet and search_useExtraEngine go
  // on and search_useMirel goes off. These switches are overwritten either way, while
  // search_useLyricsSearchEngine is only turned on here and otherwise keeps its value.
  modPrefs::search_useUtamap = false;
  modPrefs::search_useUtanet = japanese || anime;
  modPrefs::search_useMirel = anime;
  modPrefs::search_useExtraEngine = japanese || western || anime;
  // Without the web-search service nothing would search for Western music: the English lyrics site
  // stands in for it.
  if (western && MakerServices::WebSearchEndpoint().isEmpty()) modPrefs::search_useLyricsSearchEngine = true;
  modPrefs::search_newSongsFirst = newSongs;
  modPrefs::system_firstRun = false;
  Finish(QDialog::Accepted);
}

void winFirstRun::goPrevBtn_Action() {
  // The index cannot fall below 0, since RefreshUI disables this button on the first page.
  panel_->setCurrentIndex(panel_->currentIndex() - 1);
  RefreshUI();
}

void winFirstRun::exitBtn_Action() {
  if (!modMsg::QuitWarning(QStringLiteral("本当にチュートリアルを終了しますか？"),
                           QStringLiteral("次回起動時に、再度チュートリアルが表示されます。")))
    return;
  modPrefs::system_firstRun = true;
  Finish(QDialog::Rejected);
}

void winFirstRun::Page5ProxySetup_Action() {
  winPrefs* prefs = winPrefs::instance();
  // The tab is chosen before the restriction, so it is also remembered as the last one used.
  prefs->PrefsTab()->SetValue(kConnectionTab);
  prefs->PanelRestriction = kConnectionTab;
  // The window is held to that tab: the others, which it could not go to, are not offered.
  prefs->PrefsTab()->ShowOnly(kConnectionTab);
  prefs->BypassReapplying = true;
  prefs->connection_proxyEnabled()->setChecked(true);
  prefs->STProxyNotice()->setVisible(false);
  winPrefs::instance()->Show();
}

void winFirstRun::Finish(int result) {
  // Set before done(), so that a close event arriving afterwards takes the first branch of
  // closeEvent; otherwise it could set system_firstRun back to true after a finished tutorial.
  finishing_ = true;
  done(result);
}

// QDialog calls this for Escape and from its own closeEvent. Finish therefore goes to done()
// directly, even with Rejected, since reject() leaves the dialog open.
void winFirstRun::reject() {
  // Escape does nothing here.
}

void winFirstRun::closeEvent(QCloseEvent* event) {
  if (finishing_) return QDialog::closeEvent(event);
  if (event->spontaneous()) {
    // The window manager's close asks, as the exit button does.
    event->ignore();
    // The event is refused before the question is asked: on a no the dialog stays on its page, on
    // a yes Finish closes it.
    exitBtn_Action();
    return;
  }
  // The program quits (a signal, the session): the tutorial is left, without a question.
  modPrefs::system_firstRun = true;
  // The event stays accepted, so the dialog does not hold up the quit.
  Finish(QDialog::Rejected);
}
