#pragma once

// An address split the way the cookie store matches it: scheme, host (port included) and the rest.

#include <QString>

class URL {
 public:
  URL() = default;
  explicit URL(const QString& address);

  // Whether this address's host lies within the cookie domain (a leading dot is ignored; a domain of
  // one label never matches). Labels are compared from the right, letter case ignored.
  bool IsWithinDomain(const QString& domain) const;
  // Whether this address's path lies within the cookie path, compared segment by segment.
  bool IsWithinPath(const QString& path) const;
  QString ToString() const;

  QString Domain;    // host, with ":port" when the address gives one
  QString Path;      // from the first "/" after the host to the end, query and fragment included
  QString Protocol;  // scheme without ":"
};
