/*
 * Offers a newer version together with its change log. The constructor builds the window hidden;
 * ShowUpdateNotification must follow, and it starts loading the log, whose success or failure
 * signal brings the window up. The buttons, Escape and File > Close all go through close(), so
 * closeEvent is the one place where the "do not notify" choice is stored. The window then deletes
 * itself, and a pointer to it must not be used after closing.
 */
#include "update/winSoftwareUpdate.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "controls/ControlLocks.h"
#include "net/QVHTTPSocket.h"
#include "platform/DefaultFonts.h"
#include "prefs/modPrefs.h"
#include "resources/BundleResources.h"
#include "ui/menus/QVMenu.h"
#include "update/HTMLViewer.h"
#include "update/VersionService.h"
#include "util/DebugLog.h"
#include "util/modVersion.h"

namespace {

// Serves as the first size, the minimum and the size for which the rectangles in CreateControls
// are laid out: 170 + 400 and 425 + 145 both end at 570, 20 short of the right edge.
const QSize kDesignSize(590, 400);

void SetDefaultFont(QWidget* control, bool bold = false) {
  QFont font(platform::DefaultFont());
  // Pixels rather than points keep the text in step with the control rectangles, which are in
  // pixels as well.
  font.setPixelSize(12);
  font.setBold(bold);
  control->setFont(font);
}

QLabel* NewLabel(QWidget* window, const char* name, const QString& text) {
  auto* label = new QLabel(text, window);
  label->setObjectName(QString::fromLatin1(name));
  // Plain text, because the version name from the service's reply ends up in one of these labels;
  // any markup in it shows as typed.
  label->setTextFormat(Qt::PlainText);
  label->setTextInteractionFlags(Qt::NoTextInteraction);
  label->setFocusPolicy(Qt::NoFocus);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  SetDefaultFont(label);
  return label;
}

}  // namespace

// Creates the window without a parent. It has to be made with new, since both closing and the end
// of the program delete it. The version is only stored here; the label that names it is filled in
// by ShowUpdateNotification.
winSoftwareUpdate::winSoftwareUpdate(const QString& newVersion, qint64 intNewVersion)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint) {
  Layout();
  CreateControls();
  NewVersion = newVersion;
  IntNewVersion = intNewVersion;
  // No bar of its own: the main bar's shortcuts reach it, so Ctrl+W is File > Close here too.
  QVMenu::AddShortcutsTo(this);
  // Nobody owns the window: it goes when it is closed, or when the program ends with it open.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
}

void winSoftwareUpdate::Layout() {
  setObjectName(QStringLiteral("winSoftwareUpdate"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("ソフトウェア・アップデート"));
  resize(kDesignSize);
  setMinimumSize(kDesignSize);
  setMaximumSize(32000, 32000);
  setVisible(false);
}

void winSoftwareUpdate::CreateControls() {
  auto* locks = new ControlLocks(this, kDesignSize);
  // The icon is registered with no edges at all, unlike the other controls.
  const Qt::Edges none;

  iconCanvas_ = new QLabel(this);
  iconCanvas_->setObjectName(QStringLiteral("QVIconCanvas"));
  iconCanvas_->setPixmap(Quavero128().scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  iconCanvas_->setFocusPolicy(Qt::NoFocus);
  locks->Add(iconCanvas_, QRect(20, 20, 128, 128), none);

  stNew_ = NewLabel(this, "STNew", QStringLiteral("Quaveroの最新版が公開されました。"));
  SetDefaultFont(stNew_, true);
  locks->Add(stNew_, QRect(170, 20, 400, 20), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  changesArea_ = new HTMLViewer(this);
  changesArea_->setObjectName(QStringLiteral("ChangesArea"));
  // Tab moves on to the check box instead of staying in the page.
  changesArea_->setTabChangesFocus(true);
  // The only control registered with all four edges; the others lack at least one.
  locks->Add(changesArea_, QRect(170, 106, 400, 208), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge);
  connect(changesArea_, &HTMLViewer::DocumentComplete, this, &winSoftwareUpdate::ChangesArea_DocumentComplete);
  connect(changesArea_, &HTMLViewer::Error, this, &winSoftwareUpdate::ChangesArea_Error);

  checkDontNotify_ = new QCheckBox(QStringLiteral("このバージョンアップを二度と通知しない"), this);
  checkDontNotify_->setObjectName(QStringLiteral("CheckDontNotify"));
  SetDefaultFont(checkDontNotify_);
  locks->Add(checkDontNotify_, QRect(170, 326, 319, 20), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge);

  downloadBtn_ = new QPushButton(QStringLiteral("今すぐダウンロード"), this);
  downloadBtn_->setObjectName(QStringLiteral("DownloadBtn"));
  downloadBtn_->setDefault(true);
  SetDefaultFont(downloadBtn_);
  locks->Add(downloadBtn_, QRect(425, 360, 145, 20), Qt::RightEdge | Qt::BottomEdge);
  connect(downloadBtn_, &QPushButton::clicked, this, &winSoftwareUpdate::DownloadBtn_Action);

  closeBtn_ = new QPushButton(QStringLiteral("閉じる"), this);
  closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
  SetDefaultFont(closeBtn_);
  locks->Add(closeBtn_, QRect(330, 360, 80, 20), Qt::RightEdge | Qt::BottomEdge);
  connect(closeBtn_, &QPushButton::clicked, this, &winSoftwareUpdate::CloseBtn_Action);

  // Starts empty and wraps its text, because the sentence set later contains two version names of
  // unknown length.
  changesTextInfo_ = NewLabel(this, "ChangesTextInfo", QString());
  changesTextInfo_->setWordWrap(true);
  locks->Add(changesTextInfo_, QRect(170, 52, 400, 42), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge);

  // Tab goes from the change log to the check box, then to the download and close buttons, though
  // the controls are not all placed in that order from left to right.
  setTabOrder(changesArea_, checkDontNotify_);
  setTabOrder(checkDontNotify_, downloadBtn_);
  setTabOrder(downloadBtn_, closeBtn_);
}

// The path brings its own leading "/", as BaseAddress ends without one; the system argument
// follows the "?".
QString winSoftwareUpdate::ChangesAddress() {
  return VersionService::BaseAddress() + QStringLiteral("/quavero/changes/?") + modVersion::SystemURLArgument;
}

// Starts the offer, to be called once after construction. With a usable viewer it returns while
// the window is still hidden; without one the window appears at once, minus the change log. The
// version sentence is set in both cases.
void winSoftwareUpdate::ShowUpdateNotification() {
  if (changesArea_->IsAvailable()) {
    // Stays hidden until the change log has loaded or failed.
    changesArea_->Loader()->TimeLimit = VersionService::TimeLimit;
    changesArea_->LoadURL(ChangesAddress());
  } else {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("HTML browser is not supported on this platform"));
    changesArea_->setVisible(false);
    setVisible(true);
  }
  changesTextInfo_->setText(QStringLiteral("Quavero ") + NewVersion +
                            QStringLiteral("が利用可能です（現在お使いのバージョンは") + modVersion::SVersion() +
                            QStringLiteral("です）。今すぐダウンロードしますか？"));
}

// The page is already laid out when this signal arrives, so the window never comes up with an
// empty change log.
void winSoftwareUpdate::ChangesArea_DocumentComplete(const QString&) {
  show();
}

// A missing change log does not hold back the offer. The code may be an HTTP status or a socket
// error, and goes to the log only.
void winSoftwareUpdate::ChangesArea_Error(qint64 code, const QString& message) {
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Failed to load changelog: ") + message +
                                               QStringLiteral(" (") + QString::number(code) + u')');
  // Hidden explicitly, so showing the window does not bring the empty area back with it.
  changesArea_->setVisible(false);
  setVisible(true);
}

// The command runs before close(), which sets off the window's deletion.
void winSoftwareUpdate::DownloadBtn_Action() {
  QVMenu::RunApplicationCommand(MenuName::GoUpdates);
  close();
}

void winSoftwareUpdate::CloseBtn_Action() {
  close();
}

bool winSoftwareUpdate::_FileClose_Action() {
  close();
  return true;
}

// Edit items go to the change log only while it has the focus. The viewer's handler answers false,
// so the caller still sees those items as not taken; File > Close is the one item that reports
// true.
bool winSoftwareUpdate::RunMenuHandler(const QString& itemName) {
  if (itemName == MenuNameText(MenuName::FileClose)) return _FileClose_Action();
  if (HTMLViewer::kEditMenuItems.contains(itemName) && changesArea_->hasFocus())
    return changesArea_->RunMenuHandler(itemName);
  return false;
}

// Stores the choice once, however many close events arrive. With 120 on offer and the box ticked,
// 120 is kept and Act stays silent the next time it meets that number. Unticked, the value Act set
// before showing the window remains.
void winSoftwareUpdate::Event_Close() {
  if (closed_) return;
  closed_ = true;
  if (checkDontNotify_->isChecked()) modPrefs::update_dontNotifyAgain = IntNewVersion;
}

void winSoftwareUpdate::closeEvent(QCloseEvent* event) {
  Event_Close();
  // Accepting lets the close go through, and with WA_DeleteOnClose the deletion too.
  event->accept();
}

// A plain QWidget lacks the key handling of QDialog, so these keys are mapped by hand. click()
// emits clicked, so they take the same route as the mouse. A key that the focused child uses
// itself does not get here.
void winSoftwareUpdate::keyPressEvent(QKeyEvent* event) {
  // Return presses the download button and Escape the close button, as in a dialog.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return downloadBtn_->click();
    case Qt::Key_Escape: return closeBtn_->click();
    default: QWidget::keyPressEvent(event);
  }
}
