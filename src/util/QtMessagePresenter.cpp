#include "util/QtMessagePresenter.h"

#include <QAbstractButton>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon ToQtIcon(modMsg::Icon icon) {
  switch (icon) {
    case modMsg::Icon::Caution: return QMessageBox::Warning;
    case modMsg::Icon::Stop: return QMessageBox::Critical;
    case modMsg::Icon::Note: break;
  }
  return QMessageBox::Information;
}

void PreparePlain(QMessageBox& box, const QString& title, const QString& text, const QString& explanation) {
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  box.setWindowTitle(title);
  box.setText(text);
  if (!explanation.isEmpty()) {
    box.setInformativeText(explanation);
    // The informative text has its own label, which would guess the format from the text.
    if (QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      label->setTextFormat(Qt::PlainText);
  }
}

}  // namespace

QString QtMessagePresenter::ShowDialog(const modMsg::MessageDialog& dialog) {
  QMessageBox box;
  PreparePlain(box, dialog.title, dialog.message, dialog.explanation);
  box.setIcon(ToQtIcon(dialog.icon));
  QPushButton* escapeButton = nullptr;
  QHash<QAbstractButton*, QString> captions;  // the desktop may decorate a button's text
  const struct {
    const modMsg::Button& button;
    QMessageBox::ButtonRole role;
  } buttons[] = {{dialog.action, QMessageBox::AcceptRole},
                 {dialog.alternate, QMessageBox::ActionRole},
                 {dialog.cancel, QMessageBox::RejectRole}};
  for (const auto& [button, role] : buttons) {
    if (!button.visible) continue;
    QPushButton* b = box.addButton(button.caption, role);
    captions.insert(b, button.caption);
    if (button.isDefault) box.setDefaultButton(b);
    if (button.isCancel) escapeButton = b;
  }
  // Escape presses only a button that carries the cancel flag.
  box.setEscapeButton(escapeButton);
  box.exec();
  if (QAbstractButton* pressed = box.clickedButton(); captions.contains(pressed)) return captions.value(pressed);
  // Closed by the window system: the harmless answer, as if cancelled or merely acknowledged.
  return dialog.cancel.visible ? dialog.cancel.caption : dialog.action.caption;
}

qint64 QtMessagePresenter::ShowPlainBox(const modMsg::PlainBox& box) {
  QMessageBox qbox;
  PreparePlain(qbox, box.title, box.text, QString());
  const qint64 icon = box.style & 0x70;
  qbox.setIcon(icon == modMsg::kStyleStop      ? QMessageBox::Critical
               : icon == modMsg::kStyleCaution ? QMessageBox::Warning
               : icon == modMsg::kStyleNote    ? QMessageBox::Information
                                               : QMessageBox::NoIcon);
  if ((box.style & 0x0F) == modMsg::kStyleRetryCancel) {
    qbox.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
    qbox.setDefaultButton(QMessageBox::Retry);
  } else {
    qbox.setStandardButtons(QMessageBox::Ok);
  }
  switch (qbox.exec()) {
    case QMessageBox::Retry: return modMsg::kResultRetry;
    case QMessageBox::Cancel: return modMsg::kResultCancel;
    default: return modMsg::kResultOK;
  }
}
