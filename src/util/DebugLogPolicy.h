#pragma once

// What every line of the debug log goes through before it is kept: secrets are blanked out, and the
// lines kept in memory are bounded so that a program left running for weeks does not grow without end.

#include <QString>
#include <QStringList>

namespace DebugLogPolicy {

// The most recent lines are kept up to this many bytes of text in memory (UTF-16).
inline constexpr qint64 kCapBytes = 5 * 1024 * 1024;

// What stands in the log where a secret was.
inline const QString kHidden = QStringLiteral("********");

// Bytes a line takes in memory.
inline qint64 SizeOf(const QString& line) {
  return line.size() * qint64(sizeof(QChar));
}

// The text with the secrets (the proxy password, plain and percent-encoded, and the service keys), the
// user information of web addresses and the values of authorization headers replaced by kHidden.
QString Redact(const QString& text);

// The preferences hold the secrets but sit above this floor: they hand them in through this hook
// when their values are built. A plain pointer, so it may be set from any static initializer.
struct Secrets {
  QString password;  // also hidden percent-encoded
  QStringList keys;
};
using SecretsSource = Secrets (*)();
void SetSecretsSource(SecretsSource source);

// Lines appended at the end, the oldest dropped while the whole is over its cap. Its bookkeeping
// notices when the list was changed behind its back (a cleared list) and counts anew.
class Bound {
 public:
  explicit Bound(qint64 capBytes = kCapBytes) : cap(capBytes) {}
  void Append(QStringList& lines, const QString& line);
  qint64 Bytes() const { return bytes; }

 private:
  qint64 cap;
  qint64 bytes = 0;
  qsizetype knownCount = 0;
};

}  // namespace DebugLogPolicy
