#pragma once

// The preferences store: one module value per preference, read and assigned directly by every
// subsystem; the preferences file that keeps the stored ones between runs; and the values derived
// from them. The proxy password is kept in the credential store, never in the file.

#include <QByteArray>
#include <QColor>
#include <QString>

namespace platform {
class CredentialStore;
}

namespace modPrefs {

// The default content template of iPod notes.
extern const QString kDefaultIpodFormat;

// The stored preferences, in file order (see modPrefs_keys.inc for their static defaults).
#define QV_PREF(type, name, ...) extern type name;
#include "prefs/modPrefs_keys.inc"
#undef QV_PREF

// Run-time values, never written to the file.
extern QString x_extraenginekey;
extern QString x_htmlTemplateData;
extern QString x_if_key;
extern bool x_isLatestVersion;
extern QString x_kashinaviKey;
extern QString x_zelvano_url;
extern bool x_runtimeProxyEnabled;
extern QString x_yahoo_music_apikey;

// Sets the defaults computed at start-up; runs after the version numbers and the text helpers are set.
// Initialize is InitializeValues then InitializeFont: the start-up runs them apart, so that the font
// default, which waits for the system's font list, comes only once the bus name is taken.
void Initialize();
void InitializeValues();
void InitializeFont();
// Puts every value back to its static default (as at program load).
void ResetToStaticDefaults();

// --- the preferences file ---

// The whole file text; with hideCredentials the proxy host, user name and password lines are left out.
QString GeneratePrefsData(bool hideCredentials = false);
// Assigns the value of one file line (without its line end) to its preference.
void ProcessPrefsData(const QString& line);
// Where the file lies; empty when no folder can be named. Worked out anew on every call.
QString GetPrefItem();
// Reads the file, or creates it from the current values when missing; shows its own errors. The proxy
// password is asked of the credential store here only when the file has the proxy on.
bool LoadPrefs();
bool LoadPrefs(const QString& location);
// Asks the credential store for the proxy password the last loaded file goes with, once; whoever shows
// or uses the password calls it first.
void LoadStoredPassword();
// True when the proxy password in memory is kept nowhere else: the credential store could not take it
// at the last save, so it lasts until the program ends.
bool ProxyPasswordLastsForThisRunOnly();
// True once the desktop is known to have no credential store: a password given now is lost at quit.
bool CredentialStoreMissing();
// Writes the file from the current values, asking whether to retry when that fails.
bool SavePrefs();
bool SavePrefs(const QString& location);
// Adjusts values after an existing file of an older version was read.
void MigratePreferences();

// Folders GetPrefItem looks in: the program's folder and the user's configuration folder. Empty texts
// put back the real ones (tests).
void OverridePrefFolders(const QString& programFolder, const QString& configFolder);
// The store that keeps the proxy password; nullptr puts back the desktop's. Returns the previous one;
// the caller keeps ownership.
platform::CredentialStore* SetCredentialStore(platform::CredentialStore* store);

// --- applying the preferences ---

// Brings the running windows into line with the values in memory: pins save_asHtml and
// view_toolbarIconKind, then raises the change notice (prefs/PrefsNotice.h), whose listeners apply
// themselves. At start-up the first notice creates the main window. A failure passes to the caller
// with what was applied before it kept.
void PostProcess();

// --- derived values ---

// The encoding (ICU name, for TextCodec) of a character-set code, and its name for documents.
const char* GetEncodeByPrefCode(qint64 code, QString& name);
// The stored page setup as raw bytes; empty when none is stored.
QByteArray GetPageSetup();
void SetPageSetup(const QByteArray& setup);
// Result pages per search engine.
qint64 GetRealMaxPages();
// The lyrics colour; inverted for a dark appearance.
QColor GetViewFontColor(bool inverted);

}  // namespace modPrefs
