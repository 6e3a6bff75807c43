// The preferences file: its text, reading it line by line, loading, saving and migration.

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <cmath>
#include <limits>
#include <optional>
#include <variant>

#include "platform/KeychainCredentialStore.h"
#include "prefs/PrefKeys.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace modPrefs {

namespace {

struct StoredKey {
  QString name;
  ValueRef value;
};

// In file order.
const QList<StoredKey>& StoredKeys() {
  static const QList<StoredKey> keys = [] {
    QList<StoredKey> list;
    for (std::size_t i = 0; i < kKeyCount; ++i) list.append({KeyText(Key(i)), ValueOf(Key(i))});
    return list;
  }();
  return keys;
}

// Keys match without regard to case.
const QHash<QString, const StoredKey*>& KeyIndex() {
  static const QHash<QString, const StoredKey*> index = [] {
    QHash<QString, const StoredKey*> h;
    for (const StoredKey& k : StoredKeys()) h.insert(k.name.toLower(), &k);
    return h;
  }();
  return index;
}

const QString kFileName = QStringLiteral("preferences.quavero");
const QString kPasswordKey = KeyText(Key::connection_proxyPassword);
const QString kPageSetupKey = KeyText(Key::system_pageSetup);
const QString kLegacyNoIconsKey = QStringLiteral("view_toolbarNoIcons");
// The credential store's entry: a name of the store's, which stays even were the key to change.
const QString kCredentialEntry = QStringLiteral("connection_proxyPassword");
const QStringList kCredentialKeys = {KeyText(Key::connection_proxyHost), KeyText(Key::connection_proxyUsername),
                                     kPasswordKey};

QString gProgramFolder;
QString gConfigFolder;
platform::CredentialStore* gCredentialStore = nullptr;

// A password an older file kept in the clear (Base64), as read, until the credential store takes it.
struct LegacyPassword {
  QString line;  // the value as the file had it
  QString password;
};
std::optional<LegacyPassword> gLegacyPassword;
bool gLegacyPasswordLogged = false;
// The store has not been asked yet for the password the file's proxy settings go with. It is asked
// when the password is first needed, not at every start: asking loads the desktop's keyring and may
// have it ask to be unlocked, for a password that most users never set.
bool gStoredPasswordPending = false;
// The last save could not put a password anywhere but memory.
bool gPasswordForThisRunOnly = false;

platform::CredentialStore& Credentials() {
  static platform::KeychainCredentialStore desktop;
  return gCredentialStore ? *gCredentialStore : desktop;
}

// The password goes to the credential store before the file is written: an older file's password
// leaves the file only once the store has it, and a changed password replaces it.
void StorePassword() {
  gStoredPasswordPending = false;
  const bool stored = Credentials().Write(kCredentialEntry, connection_proxyPassword);
  if (!stored) DebugLog::Event(QStringLiteral("Error"), QStringLiteral("The proxy password could not be stored"));
  if (gLegacyPassword && (stored || gLegacyPassword->password != connection_proxyPassword)) gLegacyPassword.reset();
  gPasswordForThisRunOnly = !stored && !connection_proxyPassword.isEmpty() && !gLegacyPassword;
  if (gLegacyPassword && !gLegacyPasswordLogged) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("The proxy password stays in the preferences file until the credential store "
                                   "can take it"));
    gLegacyPasswordLogged = true;
  }
}

QString EncodeValue(const StoredKey& key) {
  if (bool* const* b = std::get_if<bool*>(&key.value)) return modStr::BooleanToStr(**b);
  if (qint64* const* n = std::get_if<qint64*>(&key.value)) return QString::number(**n);
  // Kept in the credential store; an older file's line stays only while the store cannot take it.
  if (key.name == kPasswordKey) return gLegacyPassword ? gLegacyPassword->line : QString();
  const QString& text = *std::get<QString*>(key.value);
  if (key.name == kPageSetupKey) return modStr::RemoveTabReturn(text);
  // A tab or a line end would cut the line when it is read back.
  QString safe = text;
  for (QChar& c : safe)
    if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return safe;
}

// The number at the start of the text, truncated toward zero; 0 when the text does not begin with one.
qint64 LeadingInteger(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d*)(\\.\\d*)?([eE][+-]?\\d+)?"));
  const QRegularExpressionMatch m = number.match(text);
  const QString digits = m.captured(2);
  const QString fraction = m.captured(3);
  if (digits.isEmpty() && fraction.size() < 2) return 0;
  const bool negative = m.captured(1) == QLatin1String("-");
  if (m.captured(4).isEmpty()) {
    bool ok = false;
    const qint64 whole = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    if (ok || digits.isEmpty()) return negative ? -whole : whole;
  }
  const double value = m.captured(0).trimmed().toDouble();
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return std::numeric_limits<qint64>::max();
  if (value <= -9.2e18) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(std::trunc(value));
}

// A password that an earlier version kept in the file, in Base64.
void ReadLegacyPassword(const QString& value) {
  const auto decoded = QByteArray::fromBase64Encoding(
      value.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Unreadable proxy password in the preferences file"));
    return;
  }
  connection_proxyPassword = QString::fromLatin1(*decoded);
  gLegacyPassword = LegacyPassword{value, connection_proxyPassword};
}

void AssignValue(const StoredKey& key, const QString& value) {
  if (bool* const* b = std::get_if<bool*>(&key.value))
    **b = modStr::StrToBoolean(value);
  else if (qint64* const* n = std::get_if<qint64*>(&key.value))
    **n = LeadingInteger(value);
  else if (key.name == kPasswordKey) {
    if (!value.isEmpty()) ReadLegacyPassword(value);
  } else
    *std::get<QString*>(key.value) = value;
}

QString Native(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool Writable(const QString& location) {
  const QFileInfo file(location);
  if (file.exists()) return file.isFile() ? file.isWritable() : true;  // a folder in the way fails on creation
  const QFileInfo folder(file.absolutePath());
  return folder.isDir() && folder.isWritable();
}

// Far above any real preferences file (a few kilobytes, long replacement rules included), and small
// enough to read at start without a pause.
constexpr qint64 kMaxPrefsFileSize = 4 * 1024 * 1024;

enum class FileRead { Read, Missing, Unopenable, NotRegular, TooLarge };

// The file's bytes, when it is a regular file of sane size. Anything else is not opened (a FIFO would
// hold the start, a device may do anything when opened) or not read past the bound (it may grow). A
// folder is left to the open that fails, as before.
FileRead ReadPrefsFile(const QString& location, QByteArray* bytes) {
  const QByteArray native = QFile::encodeName(location);
  struct stat st {};
  // Nothing there to look at is missing: creating it tells why when it cannot be made.
  if (::stat(native.constData(), &st) != 0) return FileRead::Missing;
  if (S_ISDIR(st.st_mode)) return FileRead::Unopenable;
  if (!S_ISREG(st.st_mode)) return FileRead::NotRegular;
  if (st.st_size > kMaxPrefsFileSize) return FileRead::TooLarge;
  const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return FileRead::Unopenable;
  const auto done = qScopeGuard([fd] { ::close(fd); });
  // What was opened may not be what was looked at.
  if (::fstat(fd, &st) != 0) return FileRead::Unopenable;
  if (!S_ISREG(st.st_mode)) return FileRead::NotRegular;
  bytes->resize(kMaxPrefsFileSize + 1);
  qint64 filled = 0;
  while (filled < bytes->size()) {
    const ssize_t n = ::read(fd, bytes->data() + filled, static_cast<size_t>(bytes->size() - filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileRead::Unopenable;
    if (n == 0) break;
    filled += n;
  }
  bytes->resize(filled);
  return filled > kMaxPrefsFileSize ? FileRead::TooLarge : FileRead::Read;
}

// Renames the file (a link itself, not what it names) to a new name beside it: its name, a dot and the
// time, with a number when that is taken. Never over another file. Empty when it cannot be moved.
QString KeepAside(const QString& location) {
  const QByteArray from = QFile::encodeName(location);
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  for (int n = 1; n <= 100; ++n) {
    const QString aside = location + u'.' + stamp + (n > 1 ? u'-' + QString::number(n) : QString());
    const QByteArray to = QFile::encodeName(aside);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) return aside;
    if (errno == EEXIST) continue;
    if (errno != EINVAL && errno != ENOSYS) return QString();
    // A file system without the no-replace rename: look first.
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0) continue;
    return ::rename(from.constData(), to.constData()) == 0 ? aside : QString();
  }
  return QString();
}

// The missing file is made from the current values (at start-up the defaults).
bool CreatePrefs(const QString& location) {
  if (SavePrefs(location)) {
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Preferences file created"));
    return true;
  }
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Failed to create preferences file"));
  return false;
}

}  // namespace

QString GeneratePrefsData(bool hideCredentials) {
  QString text = QStringLiteral("# Quavero 2.0 Preferences File") + modStr::NL +
                 QStringLiteral("# Generated by Quavero v") + modVersion::SVersion() + modStr::NL +
                 QStringLiteral("# Any '#' comments will be discarded when closing Quavero.") + modStr::NL +
                 QStringLiteral("# DO NOT EDIT!") + modStr::NL + modStr::NL;
  for (const StoredKey& key : StoredKeys()) {
    if (hideCredentials && kCredentialKeys.contains(key.name)) continue;
    text += key.name + modStr::Tab + EncodeValue(key) + modStr::NL;
  }
  return text;
}

void ProcessPrefsData(const QString& line) {
  const qsizetype tab = line.indexOf(QLatin1Char('\t'));
  const QString key = tab < 0 ? line : line.left(tab);
  QString value;
  if (tab >= 0) {
    const qsizetype second = line.indexOf(QLatin1Char('\t'), tab + 1);
    value = line.mid(tab + 1, second < 0 ? -1 : second - tab - 1);
  }
  if (key.isEmpty() || key.startsWith(QLatin1Char('#'))) return;
  if (key.compare(kLegacyNoIconsKey, Qt::CaseInsensitive) == 0) {
    view_toolbarIconKind = modStr::StrToBoolean(value) ? 0 : 1;
    return;
  }
  if (const StoredKey* stored = KeyIndex().value(key.toLower())) {
    AssignValue(*stored, value);
    return;
  }
  // The value stays out of the log: a damaged line may hold anything.
  DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Unknown preference key: ") + key);
}

QString GetPrefItem() {
  const QString program = gProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : gProgramFolder;
  const QString beside = program.isEmpty() ? QString() : QDir(program).filePath(kFileName);
  if (!beside.isEmpty() && QFileInfo(beside).isFile()) return beside;
  const QString config =
      gConfigFolder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) : gConfigFolder;
  if (!config.isEmpty()) {
    QDir().mkpath(config);
    const QFileInfo folder(config);
    if (folder.isDir() && folder.isWritable()) return QDir(folder.canonicalFilePath()).filePath(kFileName);
  }
  return beside;
}

bool LoadPrefs() {
  return LoadPrefs(GetPrefItem());
}

bool LoadPrefs(const QString& location) {
  const QString failed = QStringLiteral("設定ファイルの読み込みに失敗しました。");
  if (location.isEmpty()) {
    modMsg::SimpleError(failed, QStringLiteral("設定ファイルにアクセスできませんでした。"));
    return false;
  }
  const auto cannotOpen = [&] {
    modMsg::SimpleError(failed,
                        QStringLiteral("設定ファイル（") + Native(location) + QStringLiteral("）が開けませんでした。"));
    return false;
  };
  QByteArray bytes;
  switch (const FileRead read = ReadPrefsFile(location, &bytes)) {
    case FileRead::Missing: return CreatePrefs(location);
    case FileRead::Unopenable: return cannotOpen();
    case FileRead::NotRegular:
    case FileRead::TooLarge: {
      // Kept under a new name beside it, and the start goes on from the defaults.
      const QString aside = KeepAside(location);
      if (aside.isEmpty()) return cannotOpen();
      DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Preferences file kept aside"));
      modMsg::SimpleNotification(
          QStringLiteral("設定ファイルを読み込めませんでした。"),
          QStringLiteral("設定ファイル（") + Native(location) +
              (read == FileRead::TooLarge ? QStringLiteral("）は大きすぎるため、読み込みませんでした。")
                                          : QStringLiteral("）は通常のファイルではないため、読み込みませんでした。")) +
              modStr::NL + QStringLiteral("元のファイルは次の名前で残してあります。") + modStr::NL + Native(aside) +
              modStr::NL + QStringLiteral("Quaveroは初期設定で起動します。"));
      return CreatePrefs(location);
    }
    case FileRead::Read: break;
  }
  const QString text = QString::fromUtf8(bytes);
  bytes.clear();
  gLegacyPassword.reset();
  gStoredPasswordPending = false;
  static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
  for (const QString& line : text.split(lineEnd)) ProcessPrefsData(line);
  // An older file's own password line wins over the store.
  if (!gLegacyPassword) {
    gStoredPasswordPending = true;
    if (connection_proxyEnabled) LoadStoredPassword();
  }
  MigratePreferences();
  return true;
}

void LoadStoredPassword() {
  if (!gStoredPasswordPending) return;
  gStoredPasswordPending = false;
  if (const std::optional<QString> stored = Credentials().Read(kCredentialEntry)) connection_proxyPassword = *stored;
}

bool ProxyPasswordLastsForThisRunOnly() {
  return gPasswordForThisRunOnly && !connection_proxyPassword.isEmpty();
}

bool CredentialStoreMissing() {
  return !Credentials().KeepsSecrets();
}

bool SavePrefs() {
  return SavePrefs(GetPrefItem());
}

bool SavePrefs(const QString& location) {
  const QString failed = QStringLiteral("設定ファイルの保存に失敗しました。");
  if (location.isEmpty()) {
    modMsg::SimpleError(failed, QStringLiteral("設定ファイルにアクセスできませんでした。"));
    return false;
  }
  if (!Writable(location)) {
    modMsg::SimpleError(
        QStringLiteral("設定ファイルに書き込みができませんでした。"),
        QStringLiteral("ロックされているか、書き込み権限がありません。（") + Native(location) + QStringLiteral("）"));
    return false;
  }
  // A password the store was never asked for is still there as it was, unless one has been set since.
  if (!gStoredPasswordPending || !connection_proxyPassword.isEmpty()) StorePassword();
  const QByteArray bytes = GeneratePrefsData(false).toUtf8();
  for (;;) {
    // Written beside and swapped in whole, so a failed save keeps the previous file.
    QSaveFile file(location);
    if (!file.open(QIODevice::WriteOnly)) {
      if (modMsg::RetryConfirmation(
              failed, QStringLiteral("設定ファイル（") + Native(location) + QStringLiteral("）が開けませんでした。")))
        continue;
      return false;
    }
    // QSaveFile::commit does not notice a failure while its buffer is flushed: flush and look first.
    if (file.write(bytes) == bytes.size() && file.flush() && file.commit()) break;
    file.cancelWriting();
    if (!modMsg::RetryConfirmation(failed, QString())) return false;
  }
  return true;
}

void MigratePreferences() {
  if (system_version > 2) return;
  if (system_version < modVersion::IVersion()) search_autoSelectMaxRank = true;
}

void OverridePrefFolders(const QString& programFolder, const QString& configFolder) {
  gProgramFolder = programFolder;
  gConfigFolder = configFolder;
}

platform::CredentialStore* SetCredentialStore(platform::CredentialStore* store) {
  platform::CredentialStore* previous = gCredentialStore;
  gCredentialStore = store;
  // A read still owed was owed by the previous store.
  gStoredPasswordPending = false;
  gPasswordForThisRunOnly = false;
  return previous;
}

}  // namespace modPrefs
