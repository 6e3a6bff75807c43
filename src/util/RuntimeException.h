#pragma once

// The program's own exceptions for faults (a missing object, an index out of range). Each remembers
// where it was thrown, so that a repeat of the same fault can be told from a new one, and the call
// stack at that moment, so that a problem report can show how the program got there.

#include <QString>
#include <QStringList>
#include <source_location>
#include <stdexcept>

class RuntimeException : public std::runtime_error {
 public:
  explicit RuntimeException(const QString& message, std::source_location where = std::source_location::current())
      : std::runtime_error(message.toStdString()), site(where), stack(CaptureStack()) {}

  // "file:line function" of the throw.
  QString ThrowSite() const {
    return QString::fromUtf8(site.file_name()) + u':' + QString::number(site.line()) + u' ' +
           QString::fromUtf8(site.function_name());
  }
  // The throw site, then one entry per frame of the call stack when the exception was made, innermost
  // first: the demangled function and its offset, or the module and address where no name is known.
  QStringList Stack() const { return QStringList{ThrowSite()} + stack; }

  // The call stack of the caller, innermost frame first.
  static QStringList CaptureStack();

 private:
  std::source_location site;
  QStringList stack;
};
