#include "util/QtMessagePresenter.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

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
  // An error can be copied into a report or a search: with the mouse, or Tab to the text, Shift and
  // the arrows (or Ctrl+A), then Ctrl+C.
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
    if (QLabel* label = box.findChild<QLabel*>(QString::fromLatin1(name))) {
      label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      label->setFocusPolicy(Qt::StrongFocus);  // Qt leaves a selectable label to a click
    }
}

// The widest a box's text is laid out before it wraps: a sentence of the program's own stays on one
// line, and the box never shrinks to the width of its buttons.
int TextWidthLimit(const QWidget& box) {
  const QScreen* screen = box.screen();
  const int screenWidth = screen ? screen->availableGeometry().width() : 800;
  return qMax(240, qMin(560, screenWidth * 2 / 3));
}

// Joins the characters of every title in 《…》 that fits on a line, so that a wrap falls before or
// after the title, never inside it. The joiner (U+2060) has no width and shows nothing.
QString KeepTitlesWhole(const QString& text, const QFontMetrics& metrics, int limit) {
  static const QRegularExpression title(QStringLiteral("《([^《》\\n]+)》"));
  QString out;
  qsizetype done = 0;
  for (const QRegularExpressionMatch& m : title.globalMatch(text)) {
    const QString inner = m.captured(1);
    if (metrics.horizontalAdvance(m.captured(0)) > limit) continue;
    out += QStringView(text).mid(done, m.capturedStart(1) - done);
    for (qsizetype i = 0; i < inner.size(); ++i) {
      // Not inside a surrogate pair, nor before a mark that belongs to the character before it.
      if (i > 0 && !inner[i].isLowSurrogate() && !inner[i].isMark()) out += QChar(0x2060);
      out += inner[i];
    }
    done = m.capturedEnd(1);
  }
  return done == 0 ? text : out + QStringView(text).mid(done);
}

// Sizes the box for its text: each label at least as wide as its longest line, up to the limit.
void FitText(QMessageBox& box) {
  const int limit = TextWidthLimit(box);
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    QLabel* label = box.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label || label->text().isEmpty()) continue;
    const QFontMetrics metrics(label->font());
    int widest = 0;
    // A line longer than a few hundred characters is wider than the limit: the rest is not measured.
    for (const QString& line : label->text().split(u'\n'))
      widest = qMax(widest, metrics.horizontalAdvance(line.left(400)));
    label->setMinimumWidth(qMin(widest, limit));
    label->setText(KeepTitlesWhole(label->text(), metrics, limit));
  }
}

// While a box is open, text copied from it (the whole box, or a selection in one of its labels)
// reaches the clipboard without the joiners that only hold its titles together on screen.
class CopiesWithoutJoiners {
 public:
  explicit CopiesWithoutJoiners(const QMessageBox& box) {
    for (const QLabel* label : box.findChildren<QLabel*>())
      if (label->text().contains(kJoiner)) joined_ << label->text();
    if (joined_.isEmpty()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    connection_ = QObject::connect(clipboard, &QClipboard::changed, clipboard, [this](QClipboard::Mode mode) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      const QString text = clipboard->text(mode);
      if (text.contains(kJoiner) && FromThisBox(text)) clipboard->setText(QString(text).remove(kJoiner), mode);
    });
  }
  ~CopiesWithoutJoiners() { QObject::disconnect(connection_); }
  CopiesWithoutJoiners(const CopiesWithoutJoiners&) = delete;
  CopiesWithoutJoiners& operator=(const CopiesWithoutJoiners&) = delete;

 private:
  static constexpr QChar kJoiner = QChar(0x2060);
  // Only what came out of this box is changed: a joined run of it is in the copied text. Another
  // program's text is left as it is.
  bool FromThisBox(const QString& text) const {
    for (qsizetype at = text.indexOf(kJoiner); at >= 0; at = text.indexOf(kJoiner, at + 1)) {
      const QStringView run = QStringView(text).mid(qMax<qsizetype>(0, at - 1), 3);
      for (const QString& label : joined_)
        if (label.contains(run)) return true;
    }
    return false;
  }
  QStringList joined_;
  QMetaObject::Connection connection_;
};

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
  FitText(box);
  const CopiesWithoutJoiners copies(box);
  // The buttons keep the first focus; the texts are reached with Tab or the mouse.
  if (box.defaultButton()) box.defaultButton()->setFocus();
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
  FitText(qbox);
  const CopiesWithoutJoiners copies(qbox);
  if (QAbstractButton* first = qbox.defaultButton() ? qbox.defaultButton() : qbox.button(QMessageBox::Ok))
    first->setFocus();
  switch (qbox.exec()) {
    case QMessageBox::Retry: return modMsg::kResultRetry;
    case QMessageBox::Cancel: return modMsg::kResultCancel;
    default: return modMsg::kResultOK;
  }
}
