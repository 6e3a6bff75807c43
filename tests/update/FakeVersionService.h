#pragma once

// The maker's services on loopback: the version service, its change log and the redirect service of
// the update page, all one fixture server that the service settings point at while the object lives.

#include <QApplication>

#include "support/HttpFixtureServer.h"
#include "support/ServiceSettingsOverride.h"
#include "update/winSoftwareUpdate.h"

namespace updatetest {

inline const QByteArray kVersionPath = "/quavero/version/04/";
inline const QByteArray kChangesPath = "/quavero/changes/";
inline const QByteArray kChangeLog =
    "<html><head><title>changes</title><link rel=\"stylesheet\" href=\"/style.css\"></head><body>"
    "<h1>Quavero 2.6</h1><p>Faster searches.</p><img src=\"/picture.png\">"
    "<script>document.write('SCRIPT RAN')</script>"
    "<p><a href=\"https://example.org/notes\">notes</a> <a href=\"file:///etc/passwd\">local</a></p>"
    "</body></html>";

class FakeVersionService {
 public:
  FakeVersionService()
      : settings_("[version]\nhost=" + server.Url(QString()).toUtf8() +
                  "\n[maker]\nredirect_host=" + server.HostAndPort().toUtf8() + "\n") {
    server.Route(kChangesPath, testsupport::HttpReply::Page(kChangeLog));
  }
  void Reply(const QByteArray& body) {
    server.Route(kVersionPath, testsupport::HttpReply::Page(body, "application/json"));
  }
  // Requests for that path (any query).
  qsizetype RequestsFor(const QByteArray& path) const {
    qsizetype count = 0;
    for (const testsupport::HttpRequest& request : server.Requests())
      if (request.Path().startsWith(path)) ++count;
    return count;
  }

  testsupport::HttpFixtureServer server;

 private:
  testsupport::ServiceSettingsOverride settings_;
};

// The update window on the screen, shown or not; none when there is no window.
inline winSoftwareUpdate* UpdateWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<winSoftwareUpdate*>(widget)) return window;
  return nullptr;
}

inline void CloseUpdateWindows() {
  while (winSoftwareUpdate* window = UpdateWindow()) delete window;
}

}  // namespace updatetest
