#pragma once

// The program's own exceptions for faults (a missing object, an index out of range). Each remembers
// where it was thrown, so that a repeat of the same fault can be told from a new one.

#include <QString>
#include <source_location>
#include <stdexcept>

class RuntimeException : public std::runtime_error {
 public:
  explicit RuntimeException(const QString& message, std::source_location where = std::source_location::current())
      : std::runtime_error(message.toStdString()), site(where) {}

  // "file:line function" of the throw.
  QString ThrowSite() const {
    return QString::fromUtf8(site.file_name()) + u':' + QString::number(site.line()) + u' ' +
           QString::fromUtf8(site.function_name());
  }

 private:
  std::source_location site;
};
