#pragma once

// Where the program keeps secrets (the proxy password) instead of its preferences file.

#include <QHash>
#include <QString>
#include <optional>

namespace platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret under the key; nullopt when there is none or the store cannot be read.
  virtual std::optional<QString> Read(const QString& key) = 0;
  // Stores the secret, replacing the entry; an empty secret removes it. False when the store refused.
  virtual bool Write(const QString& key, const QString& secret) = 0;
  // False once the store is known to hold secrets only until the program ends (no desktop store).
  virtual bool KeepsSecrets() const { return true; }
};

// Secrets held in memory only, for this run.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<QString> Read(const QString& key) override;
  bool Write(const QString& key, const QString& secret) override;

 private:
  QHash<QString, QString> secrets_;
};

}  // namespace platform
