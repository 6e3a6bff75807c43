/*
 * Stores and finds event parameters under integer keys, which one shared function packs from the
 * keyword strings.
 */
#include "player/modAE.h"

#include <cstring>

namespace modAE {

quint32 FourCharCode(const QString& code) {
  // Short codes are padded with spaces, longer ones cut to four bytes.
  const QByteArray bytes = code.toLatin1().leftJustified(4, ' ', true);
  quint32 v = 0;
  // Unsigned, since a sign-extended byte above 0x7F would overwrite the earlier ones.
  for (char c : bytes) v = (v << 8) | static_cast<quint8>(c);
  return v;
}

std::optional<QString> EventRecord::Text(const QString& keyword) const {
  const auto it = parameters.constFind(FourCharCode(keyword));
  if (it == parameters.constEnd() || it->type != FourCharCode(QStringLiteral("utxt"))) return std::nullopt;
  // An odd last byte is dropped: 5 bytes give 2 units.
  QString text(it->data.size() / 2, Qt::Uninitialized);
  std::memcpy(text.data(), it->data.constData(), text.size() * 2);
  return text;
}

QByteArray StringToUTXT(const QString& text) {
  return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

void SetRawData(EventRecord& event, const QString& keyword, const QString& type, const QByteArray& data) {
  // Replaces an earlier parameter of the same keyword.
  event.parameters.insert(FourCharCode(keyword), {FourCharCode(type), data});
}

}  // namespace modAE
