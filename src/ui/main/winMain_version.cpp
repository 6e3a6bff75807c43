// The version request the main window sends as it opens, the logging of its failures, and the reply,
// which the version check reads and acts on. The address is the version service's from the service
// settings; with none configured no request is made.

#include "net/QVHTTPSocket.h"
#include "ui/main/winMain.h"
#include "update/VersionReply.h"
#include "update/VersionService.h"
#include "util/DebugLog.h"
#include "util/modVersion.h"

namespace {
// The environment name the program sends to the maker's services.
const QString kEnvironment = QStringLiteral("Linux");
}  // namespace

void winMain::CheckForNewVersion() {
  const QString base = VersionService::BaseAddress();
  if (base.isEmpty()) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("VersionChecker: No version service is configured"));
    return;
  }
  QVHTTPSocket* socket = VersionChecker();
  socket->TimeLimit = VersionService::TimeLimit;
  const QString agent = QStringLiteral("Quavero/") + modVersion::SVersion() + QLatin1Char('/') + kEnvironment;
  socket->SetRequestHeader(QStringLiteral("User-Agent"), agent);
  socket->SetRequestHeader(QStringLiteral("X-Quavero-Info"), agent);
  // What every client of the service sends: any type of answer, in English.
  socket->SetRequestHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
  socket->SetRequestHeader(QStringLiteral("Accept-Language"), QStringLiteral("en"));
  socket->Get(base + QStringLiteral("/quavero/version/04/?") + modVersion::SystemURLArgument);
}

void winMain::VersionChecker_PageDataReceived(const QString&, const InternetHeaders&, const QByteArray& content) {
  if (const std::optional<VersionReply::State> reply = VersionReply::Read(content)) VersionReply::Act(*reply);
}

void winMain::VersionChecker_Error(qint64 code) {
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("VersionChecker: Socket error (") + QString::number(code) + QLatin1Char(')'));
}

void winMain::VersionChecker_GotClientError(const QString&, qint64 code, const InternetHeaders&, const QByteArray&) {
  DebugLog::Event(QStringLiteral("Error"),
                  QStringLiteral("VersionChecker: HTTP error (") + QString::number(code) + QLatin1Char(')'));
}

void winMain::VersionChecker_GotServerError(const QString& url, qint64 code, const InternetHeaders& headers,
                                            const QByteArray& content) {
  VersionChecker_GotClientError(url, code, headers, content);
}

void winMain::VersionChecker_TooManyRedirects(const QString&, qint64, const InternetHeaders&, const QByteArray&) {
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("VersionChecker: Too many HTTP redirects"));
}
