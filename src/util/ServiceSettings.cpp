#include "util/ServiceSettings.h"

#include <QSettings>
#include <memory>

// The settings file is a resource of the static core library: pull it in explicitly.
static void InitSettingsResource() {
  Q_INIT_RESOURCE(services);
}

namespace ServiceSettings {

namespace {
const QString kBuiltIn = QStringLiteral(":/settings/services.ini");
// Names a settings file read in place of the built-in one (a test's fake services, a local setup).
const char* const kFileVariable = "QUAVERO_SERVICES";

std::unique_ptr<QSettings>& Current() {
  static std::unique_ptr<QSettings> settings = [] {
    InitSettingsResource();
    const QString file = qEnvironmentVariable(kFileVariable);
    return std::make_unique<QSettings>(file.isEmpty() ? kBuiltIn : file, QSettings::IniFormat);
  }();
  return settings;
}
}  // namespace

QString Value(const QString& key) {
  return Current()->value(key).toString().trimmed();
}

void Load(const QString& path) {
  Current();
  Current() = std::make_unique<QSettings>(path.isEmpty() ? kBuiltIn : path, QSettings::IniFormat);
}

}  // namespace ServiceSettings
