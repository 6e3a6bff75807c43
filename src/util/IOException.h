#pragma once

// A file could not be written or read to its end; carries the path and the system's reason.

#include <QString>
#include <stdexcept>

class IOException : public std::runtime_error {
 public:
  IOException(const QString& path, const QString& reason)
      : std::runtime_error(QString(path + QStringLiteral(": ") + reason).toStdString()), path(path), reason(reason) {}
  QString path;
  QString reason;
};
