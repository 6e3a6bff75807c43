// Stored paths and text files.

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <stdexcept>

#include "util/IOException.h"
#include "util/TextCodec.h"
#include "util/modIO.h"
#include "util/modMsg.h"
#include "util/modStr.h"

namespace modIO {

QString GetFolderItemByPath(const QString& path) {
  if (path.isEmpty() || !QDir::isAbsolutePath(path)) return QString();
  return QDir::cleanPath(path);
}

QString GetChildrenOrNone(const QString& base, const QStringList& names) {
  if (names.isEmpty()) return base;
  if (base.isEmpty()) throw std::invalid_argument("GetChildrenOrNone: no base folder");
  QString current = base;
  for (const QString& name : names) {
    // Symbolic links are followed by the file system itself.
    current = QDir(current).filePath(name);
    if (!QFileInfo::exists(current)) return QString();
  }
  return current;
}

bool WriteFile(const QString& text, const QString& file, const char* encoding) {
  QString normalized = text;
  normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  normalized.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (modStr::NL != QLatin1String("\n")) normalized.replace(QStringLiteral("\n"), modStr::NL);

  const QString failed = QStringLiteral("保存に失敗しました。");
  if (file.isEmpty()) {
    modMsg::SimpleError(failed, QStringLiteral("保存先にアクセスできませんでした。"));
    return false;
  }
  // The new content goes to a temporary file that replaces the old one only once it is complete.
  QSaveFile out(file);
  if (!out.open(QIODevice::WriteOnly)) {
    modMsg::SimpleError(
        failed, QStringLiteral("ファイル ") + QDir::toNativeSeparators(file) + QStringLiteral(" を開けませんでした。"));
    return false;
  }
  const QByteArray bytes = encoding ? TextCodec::Encode(normalized, encoding) : normalized.toUtf8();
  // QSaveFile::commit does not notice a failure while its buffer is flushed: flush and look first.
  if (out.write(bytes) != bytes.size() || !out.flush()) {
    const QString reason = out.errorString();
    out.cancelWriting();
    throw IOException(file, reason);
  }
  if (!out.commit()) throw IOException(file, out.errorString());
  return true;
}

}  // namespace modIO
