#pragma once

// The environment of the page-fetch child processes: the program's own environment plus, when the
// proxy preference is in use, "http_proxy" and "https_proxy" naming it. Each child gets its own copy;
// the program's environment is never changed.

#include <QProcessEnvironment>
#include <QString>

struct ProxySettings {
  bool inUse = false;
  QString host;
  qint64 port = 80;
  QString user;
  QString password;

  // The proxy as the preferences give it for this run (off when Shift was held at start-up). The
  // port is read as 80 when out of range; the preference itself is left alone.
  static ProxySettings FromPreferences();
};

namespace ChildEnvironment {

// "http://" + user and password, percent-encoded, + "@" (when a user name is set) + host + ":" + port.
QString ProxyURL(const ProxySettings& proxy);
QProcessEnvironment Build(const ProxySettings& proxy);
// With the proxy of the preferences.
QProcessEnvironment Build();

}  // namespace ChildEnvironment
