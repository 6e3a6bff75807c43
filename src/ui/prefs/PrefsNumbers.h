#pragma once

// Numbers typed into the preferences window: read as the number the text begins with, written back
// as plain decimal text, stored as their whole part. Also the text of a field or combo box alike.

#include <QString>

class QWidget;

namespace prefsnumbers {

// The number written at the start of the text (blanks, a sign, digits, a fraction); 0 when none.
double Val(const QString& text);
// Whole numbers as their digits, others with their fraction, "." as the decimal point, never with an
// exponent; a number beyond the stored range as the bound it is stored as.
QString NumberText(double value);
// Val truncated toward zero, held to the 64-bit range.
qint64 WholeVal(const QString& text);

// The text of a line edit or of an editable combo box; setting it leaves a combo box's rows alone.
QString TextOf(const QWidget* control);
void SetTextOf(QWidget* control, const QString& text);

}  // namespace prefsnumbers
