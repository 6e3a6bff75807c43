#pragma once

// The proxy of this run, as the preferences give it: one route for every request of the program, the
// children's included. Qt's own requests that name no proxy of theirs (the sign-in window's web view,
// a socket left to the default) take it too, never one of the desktop's.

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

  // Makes the preferences' proxy, or none, the one for every Qt request that names none of its own;
  // the desktop's proxy settings and environment are never asked.
  static void RouteQtRequests();
};
