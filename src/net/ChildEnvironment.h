#pragma once

// The environment of the page-fetch child processes: the program's own environment without any proxy
// the desktop's environment names (http_proxy, https_proxy, all_proxy, no_proxy and the like, in either
// spelling), plus, when the proxy preference is in use, "http_proxy" and "https_proxy" naming it. So a
// child goes the route every other request of the program goes. Each child gets its own copy; the
// program's environment is never changed.

#include <QProcessEnvironment>
#include <QString>

#include "net/ProxySettings.h"

namespace ChildEnvironment {

// "http://" + user and password, percent-encoded, + "@" (when a user name is set) + host + ":" + port.
QString ProxyURL(const ProxySettings& proxy);
QProcessEnvironment Build(const ProxySettings& proxy);
// With the proxy of the preferences.
QProcessEnvironment Build();

}  // namespace ChildEnvironment
