/*
 * Builds a fixed-size, always-on-top window that explains how to grant control of the player, with
 * a button that opens the system's settings pane. The constructor fills the labels from the
 * translated texts, starts the hide timer and then puts the player's name into the labels. From
 * then on the timer polls modiTunes::iTunesControlPermitted. A close request becomes a hide, until
 * aboutToQuit sets appQuitting_ and lets the close through.
 */
#include "player/winAutomationPermission.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include "player/modiTunes.h"
#include "util/modMsg.h"

QString winAutomationPermission::SecurityPanePath = QStringLiteral("/System/Library/PreferencePanes/Security.prefPane");
// In milliseconds. The constructor reads it once, so a new value must be set before the window is
// built.
int winAutomationPermission::AutoHidePeriodMs = 2000;

namespace {

// A doubled ampersand shows as one in labels; a label shows text as it is.
QString LabelText(QString text) {
  return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

}  // namespace

// A translation must keep the word MusicApp as it stands, here and in kDescription: Event_Open
// searches the label text for it.
QString winAutomationPermission::kHeading() {
  return QCoreApplication::translate("winAutomationPermission", "Need your permission to integrate with MusicApp.",
                                     "kHeading");
}

QString winAutomationPermission::kDescription() {
  return QCoreApplication::translate(
      "winAutomationPermission",
      "You need to grant the automation permission to Quavero to allow integration with MusicApp.\n"
      "To grant the automation permission:\n"
      "\n"
      "1. Open “Security && Privacy” in “System Preferences”.\n"
      "2. Go to “Privacy” tab.\n"
      "3. Select “Automation” from the list on the left.\n"
      "4. Check “MusicApp” under “Quavero” in the list on the right.",
      "kDescription");
}

QString winAutomationPermission::kButton() {
  return QCoreApplication::translate("winAutomationPermission", "Open “Security && Privacy”", "kButton");
}

winAutomationPermission::winAutomationPermission()
    : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("オートメーションの許可が必要です"));
  setFixedSize(550, 272);

  labelHeading_ = new QLabel(LabelText(kHeading()), this);
  labelHeading_->setGeometry(20, 20, 425, 20);
  QFont bold = labelHeading_->font();
  bold.setBold(true);
  labelHeading_->setFont(bold);

  labelDescription_ = new QLabel(LabelText(kDescription()), this);
  labelDescription_->setGeometry(20, 52, 510, 160);
  labelDescription_->setWordWrap(true);
  labelDescription_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // A button caption takes "&&" for one ampersand itself.
  openSysPrefsButton_ = new QPushButton(kButton(), this);
  openSysPrefsButton_->setGeometry(147, 232, 256, 20);
  openSysPrefsButton_->setAutoDefault(false);
  connect(openSysPrefsButton_, &QPushButton::clicked, this, &winAutomationPermission::OpenSysPrefsButton_Action);

  autoHider_ = new QTimer(this);
  autoHider_->setInterval(AutoHidePeriodMs);
  autoHider_->setSingleShot(true);
  connect(autoHider_, &QTimer::timeout, this, &winAutomationPermission::AutoHider_Action);
  autoHider_->start();

  // The flag must be set before close(), because closeEvent reads it during that call; the other
  // way round the close would be cancelled and the window only hidden.
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
    appQuitting_ = true;
    close();
  });
  Event_Open();
}

void winAutomationPermission::Event_Open() {
  // The name is asked for once, at construction. The replacement uses up the placeholder, so a
  // second call would find nothing to replace and the labels would keep the first name.
  const QString name = modiTunes::ProductName();
  labelHeading_->setText(labelHeading_->text().replace(QStringLiteral("MusicApp"), name));
  labelDescription_->setText(labelDescription_->text().replace(QStringLiteral("MusicApp"), name));
}

void winAutomationPermission::OpenSysPrefsButton_Action() {
  if (QFileInfo::exists(SecurityPanePath)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(SecurityPanePath));
    return;
  }
  modMsg::SimpleError(QStringLiteral("“セキュリティとプライバシー”が見つかりませんでした。"));
}

void winAutomationPermission::AutoHider_Action() {
  if (modiTunes::iTunesControlPermitted) hide();
  // The timer is single-shot, so each round must start the next. It is started again after hiding
  // too, so a window shown later is still hidden within one period while control is permitted.
  autoHider_->start();
}

bool winAutomationPermission::Event_CancelClose(bool appQuitting) {
  if (appQuitting) return false;
  hide();
  return true;
}

void winAutomationPermission::closeEvent(QCloseEvent* event) {
  if (Event_CancelClose(appQuitting_))
    event->ignore();
  else
    event->accept();
}
