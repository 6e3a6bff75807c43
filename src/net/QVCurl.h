#pragma once

// Runs curl, found through the search path.

#include "net/QVCommand.h"

class QVCurl : public QVCommand {
  Q_OBJECT
 public:
  explicit QVCurl(QObject* parent = nullptr) : QVCommand(parent) {}

  void Execute(const QStringList& arguments, qint64 timeout);

  // The last HTTP status that curl wrote to its error output (its --write-out report); 0 when none.
  qint64 ReportedHTTPStatus() const;

 protected:
  void NotifyCompleted(qint64 exitCode, const QByteArray& output) override;

 private:
  static QString CurlExecutable() { return QStringLiteral("curl"); }
};
