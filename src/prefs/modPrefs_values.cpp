// The preference values with their static defaults, and the defaults computed at start-up.

#include <QStandardPaths>

#include "platform/DefaultFonts.h"
#include "prefs/PrefKeys.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/DebugLogPolicy.h"
#include "util/ServiceSettings.h"
#include "util/modVersion.h"

namespace modPrefs {

const QString kDefaultIpodFormat = QStringLiteral(
    "<A HREF=\"song=[title:ipod]&artist=[artist:ipod]&NowPlaying=false\">[title]</A> "
    "<A HREF=\"song=[title:ipod]\">*</A>[return][return][credit][return][return][lyrics]");

// Defines the variables the header declares, from the same list that ValueOf and
// ResetToStaticDefaults expand. The default is taken as __VA_ARGS__, so one that contains commas
// stays whole.
#define QV_PREF(type, name, ...) type name = __VA_ARGS__;
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF

// The service keys and address come from the service settings when Initialize runs.
QString x_extraenginekey;
QString x_htmlTemplateData;
QString x_if_key;
bool x_isLatestVersion = true;
QString x_kashinaviKey;
QString x_zelvano_url;
bool x_runtimeProxyEnabled = true;
QString x_yahoo_music_apikey;

namespace {

// The debug log, below the preferences, learns from them what to hide and whether the tools are on.
DebugLogPolicy::Secrets LogSecrets() {
  // Built from the values as they stand at each call, so a password or key set later is in the
  // next result.
  return {connection_proxyPassword, {x_extraenginekey, x_if_key, x_kashinaviKey, x_yahoo_music_apikey}};
}
bool DebugToolsOn() {
  return other_useDebugTools;
}
// The comma expression runs both registrations while the program's static objects are initialised;
// the constant exists only to make that happen.
[[maybe_unused]] const bool kLogHooked =
    (DebugLogPolicy::SetSecretsSource(LogSecrets), DebugLog::SetDebugToolsSwitch(DebugToolsOn), true);

void LoadServiceValues() {
  x_extraenginekey = ServiceSettings::Value(QStringLiteral("keys/web_search_engine"));
  x_yahoo_music_apikey = ServiceSettings::Value(QStringLiteral("keys/music_data"));
  const QString host = ServiceSettings::Value(QStringLiteral("lyrics_web/host"));
  x_zelvano_url = host.isEmpty() ? QString() : QStringLiteral("https://") + host + QStringLiteral("/quavero/03/");
}

}  // namespace

void Initialize() {
  InitializeValues();
  InitializeFont();
}

// Must run before LoadPrefs: the file's lines then overwrite these defaults, whereas running it
// afterwards would discard loaded values such as the font size. A file without a system_version
// line keeps the current version set here.
void InitializeValues() {
  LoadServiceValues();
  system_version = modVersion::IVersion();
  system_environment = QStringLiteral("Linux");
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (!desktop.isEmpty()) save_folder = desktop;
  view_fontSize = 12;
  view_toolbarIconKind = 1;
  x_if_key = ServiceSettings::Value(QStringLiteral("keys/player_opener"));
}

void InitializeFont() {
  view_font = platform::DefaultFontModern();
}

// The key is used directly as an index, so Key must number the preferences in the order of the
// list. The result points at the variable itself: writing through it changes the preference.
ValueRef ValueOf(Key key) {
  static const ValueRef values[] = {
#define QV_PREF(type, name, ...) &name,
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF
  };
  return values[static_cast<std::size_t>(key)];
}

// Does not redo the defaults computed at start-up; Initialize has to follow where those are
// wanted. The run-time values are not in the list, so a new one needs its own line here.
void ResetToStaticDefaults() {
#define QV_PREF(type, name, ...) name = __VA_ARGS__;
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF
  x_extraenginekey.clear();
  x_htmlTemplateData.clear();
  x_if_key.clear();
  x_isLatestVersion = true;
  x_kashinaviKey.clear();
  x_zelvano_url.clear();
  x_runtimeProxyEnabled = true;
  x_yahoo_music_apikey.clear();
}

}  // namespace modPrefs
