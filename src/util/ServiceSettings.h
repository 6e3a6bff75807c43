#pragma once

// The addresses and keys of the outside services, read from one settings file so that the code holds
// no host and no key. The built-in file configures none; the environment variable QUAVERO_SERVICES
// names a file to read in its place.

#include <QString>

namespace ServiceSettings {

// The value under "group/key"; empty when the file does not set it.
QString Value(const QString& key);
// Reads the settings from another file from now on (tests); an empty path puts back the built-in file.
void Load(const QString& path);

}  // namespace ServiceSettings
