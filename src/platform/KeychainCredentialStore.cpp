#include "platform/KeychainCredentialStore.h"

#include <qt6keychain/keychain.h>

#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "platform/ResidentMemory.h"
#include "util/DebugLog.h"

namespace platform {

namespace {

// The Secret Service may ask the user to unlock the keyring, so the limit is generous.
constexpr int kJobLimitMs = 120000;

struct JobResult {
  bool finished = false;
  QKeychain::Error error = QKeychain::NoError;
  QString errorString;
  QString secret;
};

// Runs the job to its end, or to the time limit; the job deletes itself when it finishes.
template <typename Job>
JobResult Run(Job* job) {
  auto result = std::make_shared<JobResult>();
  QEventLoop loop;
  job->setAutoDelete(true);
  job->setInsecureFallback(false);
  QObject::connect(job, &QKeychain::Job::finished, &loop, [result, &loop](QKeychain::Job* done) {
    result->finished = true;
    result->error = done->error();
    result->errorString = done->errorString();
    if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(done)) result->secret = read->textData();
    loop.quit();
  });
  QTimer::singleShot(kJobLimitMs, &loop, &QEventLoop::quit);
  job->start();
  if (!result->finished) loop.exec();
  QObject::disconnect(job, &QKeychain::Job::finished, &loop, nullptr);
  if (!result->finished) result->errorString = QStringLiteral("no answer in time");
  // The keyring is asked at the start and when the preferences are saved: its libraries' code (some 2 MB,
  // most of it the Secret Service's and its bus's) need not stay in memory between.
  ResidentMemory::HandBackCodeOf(
      {"libsecret-1.so", "libgcrypt.so", "libgpg-error.so", "libgio-2.0.so", "libqt6keychain.so"});
  return *result;
}

bool StoreMissing(const JobResult& r) {
  return !r.finished || r.error == QKeychain::NoBackendAvailable || r.error == QKeychain::NotImplemented ||
         r.error == QKeychain::OtherError;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(const QString& service) : service_(service) {}

void KeychainCredentialStore::FallBackToMemory(const QString& reason) {
  available_ = false;
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Credential store unavailable (") + reason +
                                               QStringLiteral("); the proxy password is kept in memory for this run"));
}

std::optional<QString> KeychainCredentialStore::Read(const QString& key) {
  if (!available_) return memory_.Read(key);
  auto* job = new QKeychain::ReadPasswordJob(service_);
  job->setKey(key);
  const JobResult r = Run(job);
  if (r.finished && r.error == QKeychain::NoError) return r.secret;
  if (r.finished && r.error == QKeychain::EntryNotFound) return std::nullopt;
  if (StoreMissing(r)) FallBackToMemory(r.errorString);
  return std::nullopt;
}

bool KeychainCredentialStore::Write(const QString& key, const QString& secret) {
  if (!available_) return KeepInMemory(key, secret);
  JobResult r;
  if (secret.isEmpty()) {
    auto* job = new QKeychain::DeletePasswordJob(service_);
    job->setKey(key);
    r = Run(job);
    if (r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound)) return true;
  } else {
    auto* job = new QKeychain::WritePasswordJob(service_);
    job->setKey(key);
    job->setTextData(secret);
    r = Run(job);
    if (r.finished && r.error == QKeychain::NoError) return true;
  }
  if (!StoreMissing(r)) return false;
  FallBackToMemory(r.errorString);
  return KeepInMemory(key, secret);
}

bool KeychainCredentialStore::KeepInMemory(const QString& key, const QString& secret) {
  // Held for this run only: a secret is not stored, so a caller keeps whatever copy it has (an older
  // preferences file's line). Nothing to remove counts as done.
  memory_.Write(key, secret);
  return secret.isEmpty();
}

}  // namespace platform
