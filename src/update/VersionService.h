#pragma once

// Where the maker's version service lives: the version request and the change log both go there.

#include <QString>

namespace VersionService {

// The scheme and host of the service from the service settings, without a trailing "/"; https when
// the setting names no scheme. Empty when no service is configured.
QString BaseAddress();

// Seconds the version request and the change log may take each; tests shorten it.
inline qint64 TimeLimit = 30;

}  // namespace VersionService
