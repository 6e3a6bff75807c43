#pragma once

// Typed parameters of the events the program sends and answers: text travels as "utxt" bytes, UTF-16
// in the processor's byte order, without byte-order mark or terminator. On this system an event is a
// record of such parameters, read back by whoever carries it out (the lyrics write, the bus suite's
// replies).

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace modAE {

// A four-character code: the characters' bytes in order, the first in the most significant byte.
quint32 FourCharCode(const QString& code);

struct Parameter {
  quint32 type = 0;
  QByteArray data;
};

// The parameters of one event or reply, by keyword.
struct EventRecord {
  QMap<quint32, Parameter> parameters;
  // The parameter read as text; nothing when it is missing or not of type "utxt".
  std::optional<QString> Text(const QString& keyword) const;
};

// The text as "utxt" bytes: two bytes per UTF-16 code unit, so four for a character beyond U+FFFF.
QByteArray StringToUTXT(const QString& text);

// Stores the bytes as the parameter `keyword` of type `type`; the record keeps its own copy.
void SetRawData(EventRecord& event, const QString& keyword, const QString& type, const QByteArray& data);

}  // namespace modAE
