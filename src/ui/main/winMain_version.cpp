// The version request the main window sends as it opens, and the logging of its failures. The address
// is the version service's host from the service settings; with none configured the request fails as
// a socket error and is only logged.

#include "app/App.h"
#include "app/ServiceSettings.h"
#include "net/QVHTTPSocket.h"
#include "ui/main/winMain.h"
#include "util/modVersion.h"

namespace {
// The environment name the program sends to the maker's services.
const QString kEnvironment = QStringLiteral("Linux");
}  // namespace

void winMain::CheckForNewVersion() {
  QVHTTPSocket* socket = VersionChecker();
  const QString agent = QStringLiteral("Quavero/") + modVersion::SVersion() + QLatin1Char('/') + kEnvironment;
  socket->SetRequestHeader(QStringLiteral("User-Agent"), agent);
  socket->SetRequestHeader(QStringLiteral("X-Quavero-Info"), agent);
  socket->Get(ServiceSettings::Value(QStringLiteral("version/host")) + QStringLiteral("/quavero/version/04/?") +
              modVersion::SystemURLArgument);
}

void winMain::VersionChecker_Error(qint64 code) {
  App::DebugEvent(QStringLiteral("Error"),
                  QStringLiteral("VersionChecker: Socket error (") + QString::number(code) + QLatin1Char(')'));
}

void winMain::VersionChecker_GotClientError(const QString&, qint64 code, const InternetHeaders&, const QByteArray&) {
  App::DebugEvent(QStringLiteral("Error"),
                  QStringLiteral("VersionChecker: HTTP error (") + QString::number(code) + QLatin1Char(')'));
}

void winMain::VersionChecker_GotServerError(const QString& url, qint64 code, const InternetHeaders& headers,
                                            const QByteArray& content) {
  VersionChecker_GotClientError(url, code, headers, content);
}

void winMain::VersionChecker_TooManyRedirects(const QString&, qint64, const InternetHeaders&, const QByteArray&) {
  App::DebugEvent(QStringLiteral("Error"), QStringLiteral("VersionChecker: Too many HTTP redirects"));
}
