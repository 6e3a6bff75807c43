#include "ui/prefs/PrefsNumbers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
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

namespace {

// Beyond this the stored whole number is held at the 64-bit bounds.
constexpr double kWholeLimit = 9.2e18;

qint64 Whole(double value) {
  if (value >= kWholeLimit) return std::numeric_limits<qint64>::max();
  if (value <= -kWholeLimit) return std::numeric_limits<qint64>::min();
  return qint64(value);
}

}  // namespace

QString NumberText(double value) {
  // Never an exponent: read back, "5e-05" would be 5. A whole number, or one too large to be stored
  // as it is, is written as the whole number that will be stored.
  if (value == std::trunc(value) || std::fabs(value) >= kWholeLimit) return QString::number(Whole(value));
  return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

qint64 WholeVal(const QString& text) {
  return Whole(std::trunc(Val(text)));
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
