#include "trackfile/LocalTrack.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace trackfile::LocalTrack {

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::LocalTrack", text);
}

// A file that nobody may write counts as read-only, also for the administrator.
bool MayWrite(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (::stat(native.constData(), &st) != 0) return false;
  return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) && ::access(native.constData(), W_OK) == 0;
}

}  // namespace

QString PathOfUrl(const QString& url) {
  // Tolerant: a player may write a blank or a percent sign in the address as it is.
  QUrl u(url, QUrl::TolerantMode);
  if (!u.isValid() || u.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0) return QString();
  if (!u.host().isEmpty() && u.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) return QString();
  u.setHost(QString());
  return u.toLocalFile();
}

std::optional<QString> WritablePath(const QString& url, TrackFileLyrics* out) {
  const auto refuse = [out](NoLyricsBecause because, const QString& reason) {
    out->because = because;
    out->reason = reason;
    return std::nullopt;
  };
  QUrl u(url, QUrl::TolerantMode);
  if (!u.isValid() || u.scheme().compare(QStringLiteral("file"), Qt::CaseInsensitive) != 0)
    return refuse(NoLyricsBecause::NotLocal, Tr("not a local file address"));
  const QString path = PathOfUrl(url);
  if (path.isEmpty() && !u.host().isEmpty() && u.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0)
    return refuse(NoLyricsBecause::NotLocal, Tr("a file on another host"));
  const QFileInfo info(path);
  struct stat st {};
  // A file that does not answer (its disk or share gone) is there but cannot be read.
  if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) != 0 && errno != ENOENT && errno != ENOTDIR) {
    out->error = errno;
    return refuse(NoLyricsBecause::Unreadable, Tr("the file could not be read"));
  }
  if (path.isEmpty() || !info.exists()) return refuse(NoLyricsBecause::Missing, Tr("the file does not exist"));
  if (!info.isFile() || !info.isReadable())
    return refuse(NoLyricsBecause::Unreadable, Tr("not a regular readable file"));
  if (!MayWrite(path)) return refuse(NoLyricsBecause::ReadOnly, Tr("the file is read-only"));
  return path;
}

}  // namespace trackfile::LocalTrack
