/*
 * Holds secrets in a hash as long as the object lives; an empty secret removes its key, so Read
 * never returns one.
 */
#include "platform/CredentialStore.h"

namespace platform {

std::optional<QString> MemoryCredentialStore::Read(const QString& key) {
  const auto it = secrets_.constFind(key);
  if (it == secrets_.cend()) return std::nullopt;
  return *it;
}

bool MemoryCredentialStore::Write(const QString& key, const QString& secret) {
  if (secret.isEmpty())
    secrets_.remove(key);
  else
    secrets_.insert(key, secret);
  return true;
}

}  // namespace platform
