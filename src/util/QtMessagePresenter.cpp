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
#include <cmath>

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

// Japanese lines break between phrases. Qt may break a line between any two kana or kanji, which
// splits words and can leave "い。" alone on the last line. A phrase here is a word with the kana that
// follow it ("空き容量を", "適用してください。"); it begins after kana (but for the one kana inside a
// compound word), or at the polite お or ご before a kanji ("ご確認ください"), after a closing mark (a
// particle after a closing bracket stays with it) and at an opening bracket. Blanks keep their own
// breaks, and a title in 《…》 is one piece, blanks and all.
bool IsKana(QChar c) {
  return c.unicode() >= 0x3041 && c.unicode() <= 0x309F;
}
// Belongs to the character before it: never a break, nor a joiner, before it.
bool Continues(QChar c) {
  const char16_t u = c.unicode();
  return c.isLowSurrogate() || c.isMark() || u == 0x30FC || u == 0x3005 || u == 0x309D || u == 0x309E || u == 0x30FD ||
         u == 0x30FE || u == 0x2060;
}
bool IsBracketClose(QChar c) {
  return c.category() == QChar::Punctuation_Close || c.category() == QChar::Punctuation_FinalQuote;
}
bool IsClosing(QChar c) {
  static const QString marks = QStringLiteral("、。，．！？：；…‥・,.!?:;");
  return IsBracketClose(c) || marks.contains(c);
}
bool IsOpening(QChar c) {
  return c.category() == QChar::Punctuation_Open || c.category() == QChar::Punctuation_InitialQuote;
}
bool IsKanji(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3400 && u <= 0x4DBF) || (u >= 0xF900 && u <= 0xFAFF);
}
bool IsPolitePrefix(QChar c) {
  return c == u'お' || c == u'ご';
}
// Words written in kana and then kanji, which the rules below would cut where the kanji begin.
bool InsideWord(const QString& text, qsizetype i) {
  for (const QStringView word : {u"もう一度", u"もう一回"}) {
    const qsizetype kana = 2;  // both begin with two kana
    if (i >= kana && QStringView(text).mid(i - kana, word.size()) == word) return true;
  }
  return false;
}

// Whether a phrase begins at character i (0 < i < the text's length).
bool PhraseBreak(const QString& text, qsizetype i) {
  const QChar a = text[i - 1], b = text[i];
  if (InsideWord(text, i)) return false;
  const bool beforeKanji = i + 1 < text.size() && IsKanji(text[i + 1]);
  if (a.isSpace() || b.isSpace()) return true;
  if (Continues(b)) return false;
  if (IsClosing(a)) return !IsClosing(b) && !(IsBracketClose(a) && IsKana(b));
  if (IsOpening(b)) return !IsOpening(a);
  if (IsKana(a) && IsPolitePrefix(b) && beforeKanji) return true;
  // One kana between kanji that is no particle belongs to a compound word ("割り当て", "書き込み").
  static const QString particles = QStringLiteral("のをがにはでとへもやか");
  if (IsKana(a) && IsKanji(b) && i >= 2 && IsKanji(text[i - 2]) && !particles.contains(a)) return false;
  if (IsPolitePrefix(a) && IsKanji(b)) return false;
  if (IsKana(a)) return !IsKana(b) && !IsClosing(b);
  return false;
}
bool IsJapanese(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 0x3000 && u <= 0x30FF) || (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFFEF);
}

constexpr QChar kJoiner(0x2060);

// The text with a joiner between each two of its characters: not inside a surrogate pair, nor before a
// mark that belongs to the character before it.
QString Joined(QStringView text) {
  QString out;
  out.reserve(text.size() * 2);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (i > 0 && !text[i].isLowSurrogate() && !text[i].isMark()) out += kJoiner;
    out += text[i];
  }
  return out;
}

// Holds each Japanese phrase that fits on a line together with joiners (U+2060, shown as nothing), so
// that Qt breaks only between phrases; where a phrase is wider than a line, only a title in it that fits
// is held together. Text without kana or kanji is left to Qt's own breaks.
QString KeepPhrasesWhole(const QString& text, const QFontMetricsF& metrics, int limit) {
  const qsizetype n = text.size();
  // Measured as shown: the joiners take no room of their own, but the text's advance may round
  // differently with them.
  const auto fits = [&](qsizetype from, qsizetype to) {
    return to - from <= 400 && metrics.horizontalAdvance(Joined(QStringView(text).mid(from, to - from))) <= limit;
  };
  // join[i]: a joiner goes before character i.
  QList<bool> join(n, false);
  QList<bool> inTitle(n, false);  // no phrase begins at i
  static const QRegularExpression title(QStringLiteral("《([^《》\\n]+)》"));
  for (const QRegularExpressionMatch& m : title.globalMatch(text)) {
    for (qsizetype i = m.capturedStart() + 1; i < m.capturedEnd(); ++i) inTitle[i] = true;
    if (!fits(m.capturedStart(), m.capturedEnd())) continue;
    for (qsizetype i = m.capturedStart(1) + 1; i < m.capturedEnd(1); ++i) join[i] = true;
  }
  for (qsizetype from = 0; from < n;) {
    qsizetype to = from + 1;
    while (to < n && (inTitle[to] || !PhraseBreak(text, to))) ++to;
    bool japanese = false;
    for (qsizetype i = from; i < to && !japanese; ++i) japanese = IsJapanese(text[i]);
    if (japanese && to - from > 1 && fits(from, to))
      for (qsizetype i = from + 1; i < to; ++i) join[i] = true;
    from = to;
  }
  QString out;
  out.reserve(n * 2);
  for (qsizetype i = 0; i < n; ++i) {
    if (join[i] && !text[i].isLowSurrogate() && !text[i].isMark()) out += kJoiner;
    out += text[i];
  }
  return out;
}

// Sizes the box for its text: each label at least as wide as its longest line, up to the limit.
void FitText(QMessageBox& box) {
  const int limit = TextWidthLimit(box);
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    QLabel* label = box.findChild<QLabel*>(QString::fromLatin1(name));
    if (!label || label->text().isEmpty()) continue;
    const QFontMetricsF metrics(label->font());
    const QString shown = KeepPhrasesWhole(label->text(), metrics, limit);
    qreal widest = 0;
    // A line longer than a few hundred characters is wider than the limit: the rest is not measured.
    for (const QString& line : shown.split(u'\n')) widest = qMax(widest, metrics.horizontalAdvance(line.left(800)));
    label->setMinimumWidth(qMin(int(std::ceil(widest)), limit));
    label->setText(shown);
  }
}

// While a box is open, text copied from it (the whole box, or a selection in one of its labels)
// reaches the clipboard without the joiners that only hold its phrases together on screen.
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
