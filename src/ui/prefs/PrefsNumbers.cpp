#include "ui/prefs/PrefsNumbers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace prefsnumbers {

double Val(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))"));
  const QRegularExpressionMatch m = number.match(text);
  if (!m.hasMatch()) return 0;
  bool ok = false;
  const double value = m.captured(1).toDouble(&ok);
  return ok && std::isfinite(value) ? value : 0;
}

QString NumberText(double value) {
  if (value == std::trunc(value) && std::fabs(value) < 1e15) return QString::number(qint64(value));
  return QString::number(value, 'g', 15);
}

qint64 WholeVal(const QString& text) {
  const double value = std::trunc(Val(text));
  if (value >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (value <= -9.2e18) return std::numeric_limits<qint64>::min();
  return qint64(value);
}

QString TextOf(const QWidget* control) {
  if (const auto* field = qobject_cast<const QLineEdit*>(control)) return field->text();
  if (const auto* box = qobject_cast<const QComboBox*>(control)) return box->currentText();
  return QString();
}

void SetTextOf(QWidget* control, const QString& text) {
  if (auto* field = qobject_cast<QLineEdit*>(control)) field->setText(text);
  if (auto* box = qobject_cast<QComboBox*>(control)) box->setEditText(text);
}

}  // namespace prefsnumbers
