#pragma once

// The desktop's Secret Service through QtKeychain, never with its plain-text fallback. When no
// Secret Service answers, secrets live in memory for the run and the debug log says so (without them);
// Write then answers false for a secret, since it was not stored.

#include "platform/CredentialStore.h"

namespace platform {

class KeychainCredentialStore : public CredentialStore {
 public:
  explicit KeychainCredentialStore(const QString& service = QStringLiteral("Quavero"));
  std::optional<QString> Read(const QString& key) override;
  bool Write(const QString& key, const QString& secret) override;
  bool KeepsSecrets() const override { return available_; }

 private:
  void FallBackToMemory(const QString& reason);
  bool KeepInMemory(const QString& key, const QString& secret);

  QString service_;
  bool available_ = true;
  MemoryCredentialStore memory_;
};

}  // namespace platform
