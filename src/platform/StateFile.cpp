#include "platform/StateFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QThreadPool>
#include <utility>

namespace platform::StateFile {

namespace {

// A state file holds a few short lines; anything larger is not one.
constexpr qint64 kMaxBytes = 64 * 1024;
constexpr qsizetype kMaxValueLength = 1024;

QMutex gLock;
QString gFolder;
// The writes asked for and not yet made, by key (a later value takes an earlier one's place), and
// whether a thread is making them.
QHash<QString, QString> gPending;
bool gWriting = false;

QString Folder() {
  {
    QMutexLocker lock(&gLock);
    if (!gFolder.isEmpty()) return gFolder;
  }
  QString state = qEnvironmentVariable("XDG_STATE_HOME");
  if (!QDir::isAbsolutePath(state)) state = QDir::homePath() + QStringLiteral("/.local/state");
  return QDir::cleanPath(state + u'/' + QCoreApplication::organizationName() + u'/' +
                         QCoreApplication::applicationName());
}

QHash<QString, QString> Load() {
  QHash<QString, QString> values;
  const QFileInfo info(Path());
  if (!info.isFile() || info.size() > kMaxBytes) return values;
  QFile file(info.filePath());
  if (!file.open(QIODevice::ReadOnly)) return values;
  // The program's keys are words of small letters, digits and '_': a line whose key is not one is what
  // a damaged file holds, and is dropped, not carried into the next save.
  static const QRegularExpression kKey(QRegularExpression::anchoredPattern(QStringLiteral("[a-z][a-z0-9_]{0,63}")));
  for (const QByteArray& line : file.read(kMaxBytes).split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0) continue;
    const QString key = QString::fromUtf8(line.left(tab));
    if (!kKey.match(key).hasMatch()) continue;
    values.insert(key, QString::fromUtf8(line.mid(tab + 1)).left(kMaxValueLength));
  }
  return values;
}

bool Save(const QHash<QString, QString>& values) {
  if (!QDir().mkpath(Folder())) return false;
  QSaveFile file(Path());
  if (!file.open(QIODevice::WriteOnly)) return false;
  QStringList keys = values.keys();
  keys.sort();
  for (const QString& key : keys) file.write(key.toUtf8() + '\t' + values.value(key).toUtf8() + '\n');
  return file.commit();
}

// A value as a line holds it: on one line, without tabs, bounded.
QString OneLine(QString text) {
  for (QChar& c : text)
    if (c == u'\t' || c == u'\n' || c == u'\r') c = u' ';
  return text.left(kMaxValueLength);
}

void WriteAll() {
  for (;;) {
    QHash<QString, QString> pending;
    {
      QMutexLocker lock(&gLock);
      if (gPending.isEmpty()) {
        gWriting = false;
        return;
      }
      pending = std::exchange(gPending, {});
    }
    QHash<QString, QString> values = Load();
    bool changed = false;
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
      changed = changed || values.value(it.key()) != it.value() || !values.contains(it.key());
      values.insert(it.key(), it.value());
    }
    if (changed) Save(values);
  }
}

}  // namespace

QString Path() {
  return Folder() + QStringLiteral("/state");
}

QString OverrideFolder(const QString& folder) {
  QMutexLocker lock(&gLock);
  return std::exchange(gFolder, folder);
}

void Read(QObject* context, std::function<void(const QHash<QString, QString>&)> done) {
  QThreadPool::globalInstance()->start([target = QPointer<QObject>(context), done] {
    const QHash<QString, QString> values = Load();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, done, values] {
          if (target) done(values);
        },
        Qt::QueuedConnection);
  });
}

void Write(const QString& key, const QString& value) {
  QMutexLocker lock(&gLock);
  gPending.insert(OneLine(key), OneLine(value));
  if (std::exchange(gWriting, true)) return;
  QThreadPool::globalInstance()->start(WriteAll);
}

bool Writing() {
  QMutexLocker lock(&gLock);
  return gWriting;
}

}  // namespace platform::StateFile
