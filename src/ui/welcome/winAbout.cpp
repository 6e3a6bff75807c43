#include "ui/welcome/winAbout.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/DefaultFonts.h"
#include "platform/FrontWindow.h"
#include "resources/BundleResources.h"
#include "ui/menus/QVMenu.h"
#include "ui/welcome/WelcomeKit.h"
#include "util/ServiceSettings.h"
#include "util/modMsg.h"
#include "util/modVersion.h"

QPointer<winAbout> winAbout::current_;
const QString winAbout::kIconInUse = QStringLiteral("App.svg");
const QString winAbout::kStandardSpare = QStringLiteral("White.svg");
const QString winAbout::kDarkSpare = QStringLiteral("Black.svg");

namespace {

const QSize kContentSize(614, 296);
// The hidden spot of the icon, in the canvas's coordinates, both ends included.
const QRect kSpot(QPoint(154, 158), QPoint(179, 184));
constexpr qint64 kPressesToSwitch = 5;
// The stage names of the version line, for the table.
[[maybe_unused]] const char* const kStageNames[] = {
    QT_TRANSLATE_NOOP("winAbout", "Development"), QT_TRANSLATE_NOOP("winAbout", "Alpha"),
    QT_TRANSLATE_NOOP("winAbout", "Beta"), QT_TRANSLATE_NOOP("winAbout", "Unknown")};

QFrame* NewRule(QWidget* parent, const char* name, const QRect& geometry) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(QString::fromLatin1(name));
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  rule->setGeometry(geometry);
  return rule;
}

// The window's words in the interface's language; the English texts are the defaults.
QString Words(const char* english) {
  return QCoreApplication::translate("winAbout", english);
}

QLabel* NewCredit(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
  QLabel* label = WelcomeKit::NewLabel(parent, name, text, geometry, 10);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// --- the icon canvas ---

AboutIconCanvas::AboutIconCanvas(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setFocusPolicy(Qt::NoFocus);
}

void AboutIconCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawPixmap(rect(), Quavero256());
}

void AboutIconCanvas::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  Q_EMIT MouseDown(at.x(), at.y());
  // The press is never claimed.
  event->ignore();
}

// --- the window ---

winAbout* winAbout::instance() {
  if (!current_) current_ = new winAbout();
  return current_;
}

winAbout::winAbout()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::WindowMinimizeButtonHint) {
  Layout();
  CreateControls();
  Event_Open();
}

QString winAbout::ProductSite() {
  const QString host = ServiceSettings::Value(QStringLiteral("maker/web_host"));
  return host.isEmpty() ? QString() : QStringLiteral("https://") + host + u'/';
}

void winAbout::Layout() {
  setObjectName(QStringLiteral("winAbout"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString());
  setVisible(false);
}

void winAbout::CreateControls() {
  QWidget* content = WelcomeKit::NewContent(this, kContentSize);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  icon_ = new AboutIconCanvas(content);
  icon_->setObjectName(QStringLiteral("QVIcon"));
  icon_->setGeometry(20, 20, 256, 256);
  connect(icon_, &AboutIconCanvas::MouseDown, this, &winAbout::QVIcon_MouseDown);

  version_ =
      WelcomeKit::NewLabel(content, "STVersion", QStringLiteral("Version x.x"), QRect(329, 108, 251, 15), 10, true);
  version_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  version_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  // Never shown; Return and Escape press it (see keyPressEvent).
  closeBtn_ = new QPushButton(QStringLiteral("OK"), content);
  closeBtn_->setObjectName(QStringLiteral("CloseBtn"));
  closeBtn_->setGeometry(514, 256, 80, 20);
  WelcomeKit::SetFont(closeBtn_, 12);
  closeBtn_->setVisible(false);
  connect(closeBtn_, &QPushButton::clicked, this, &winAbout::CloseBtn_Action);

  const QString site = ProductSite();
  creditA_ = NewCredit(content, "STCreditA", Words("Copyright © 2026 the Quavero developers") + u'\n' + site,
                       QRect(314, 166, 280, 36));
  // The pointing hand promises a page: none while no product site is configured.
  if (!site.isEmpty()) creditA_->setCursor(Qt::PointingHandCursor);
  creditB_ = NewCredit(content, "STCreditB", Words("Graphics & Icons Designed by the Quavero developers"),
                       QRect(314, 206, 280, 16));
  creditB_->setToolTip(Words("Thank you for the pictures that give this program its face."));
  separator1_ = NewRule(content, "Separator1", QRect(314, 135, 280, 4));
  separator2_ = NewRule(content, "Separator2", QRect(314, 43, 280, 4));
  creditB1_ = NewCredit(content, "STCreditB1", Words("Toolbar Icons Provided by the Quavero developers"),
                        QRect(314, 223, 280, 16));
  if (!site.isEmpty()) creditB1_->setCursor(Qt::PointingHandCursor);
  for (QLabel* credit : {creditA_, creditB_, creditB1_}) credit->installEventFilter(this);

  productName_ =
      WelcomeKit::NewLabel(content, "STProductName", QStringLiteral("Quavero 2"), QRect(314, 59, 280, 52), 28, true);
  WelcomeKit::SetFont(productName_, 28, true, platform::DefaultFontModern());
  productName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  productName_->setWordWrap(true);

  setTabOrder(separator1_, productName_);
  setTabOrder(productName_, version_);
}

void winAbout::Event_Open() {
  QString line = Words("Version %1").arg(modVersion::SVersion());
  // The stage's name is translated here only: the debug banner keeps it as it is.
  if (!modVersion::FinalRelease)
    line += QStringLiteral(" (") + Words(modVersion::ReleaseStage().toUtf8().constData()) + u')';
  version_->setText(line);
  if (!QVKioskMenu::TutorialCompleted) {
    kioskMenu_ = WelcomeKit::KioskMenuFactory(this);
    if (auto* frame = qobject_cast<QVBoxLayout*>(layout())) frame->setMenuBar(kioskMenu_);
    // Opened from the agreement or the tutorial, whose modal run would otherwise block it.
    if (QApplication::activeModalWidget()) setWindowModality(Qt::ApplicationModal);
  } else {
    // No bar of its own: the main bar's shortcuts reach it (File > Close, Ctrl+W).
    QVMenu::AddShortcutsTo(this);
  }
  adjustSize();
  // Over the window it was asked from (the menu's window is the active one), else over the screen.
  QWidget* from = QApplication::activeWindow();
  if (!from || from == this || !from->isVisible()) from = platform::CurrentWindow.data();
  WelcomeKit::MoveCentred(this, from && from->isVisible() ? from : nullptr);
}

bool winAbout::QVIcon_MouseDown(qint64 x, qint64 y) {
  if (!kSpot.contains(int(x), int(y))) return false;
  ++clickCounter_;
  if (clickCounter_ != kPressesToSwitch) return false;
  if (SwitchIcon()) clickCounter_ = 0;
  return false;
}

bool winAbout::SwitchIcon() {
  const QString folder = BundleResources::Directory();
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return false;
  const QDir resources(folder);
  const QString inUse = resources.filePath(kIconInUse);
  const QString standard = resources.filePath(kStandardSpare);
  const QString dark = resources.filePath(kDarkSpare);
  if (!QFileInfo::exists(inUse) || !QFileInfo(folder).isWritable()) return false;
  const bool standardThere = QFileInfo::exists(standard);
  const bool darkThere = QFileInfo::exists(dark);
  if (standardThere == darkThere) return false;
  // The icon in use takes the free spare name first, which frees the name of the icon in use. A failed
  // rename stops the switch: nothing is announced that did not happen.
  if (standardThere) {
    if (!QFile::rename(inUse, dark) || !QFile::rename(standard, inUse)) return false;
    modMsg::SimpleNotification(QStringLiteral("Quaveroのアイコンは元に戻りました :-)"));
  } else {
    if (!QFile::rename(inUse, standard) || !QFile::rename(dark, inUse)) return false;
    modMsg::SimpleNotification(QStringLiteral("QuaveroのアイコンがNocturelleに変化しました :-)"));
  }
  return true;
}

void winAbout::CloseBtn_Action() {
  close();
}

bool winAbout::STCreditA_MouseDown() {
  WelcomeKit::OpenOutside(ProductSite(), QStringLiteral("About"));
  return false;
}

bool winAbout::STCreditB_MouseDown() {
  return false;
}

bool winAbout::STCreditB1_MouseDown() {
  // The toolbar's icons were drawn for the program: their site is the program's own.
  WelcomeKit::OpenOutside(ProductSite(), QStringLiteral("About"));
  return false;
}

bool winAbout::_FileClose_Action() {
  close();
  return false;
}

bool winAbout::RunMenuHandler(const QString& itemName) {
  if (itemName == MenuNameText(MenuName::FileClose) && !kioskMenu_) return _FileClose_Action();
  return false;
}

bool winAbout::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    if (watched == creditA_) STCreditA_MouseDown();
    if (watched == creditB_) STCreditB_MouseDown();
    if (watched == creditB1_) STCreditB1_MouseDown();
  }
  return QWidget::eventFilter(watched, event);
}

void winAbout::keyPressEvent(QKeyEvent* event) {
  // The restricted bar has no Close: the window takes Ctrl+W itself.
  if (kioskMenu_ && event->matches(QKeySequence::Close)) return closeBtn_->click();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: closeBtn_->click(); return;
    default: QWidget::keyPressEvent(event);
  }
}
