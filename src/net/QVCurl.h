#pragma once

// Runs curl, found through the search path.

#include "net/QVCommand.h"

class QVCurl : public QVCommand {
  Q_OBJECT
 public:
  explicit QVCurl(QObject* parent = nullptr) : QVCommand(parent) {}

  void Execute(const QStringList& arguments, qint64 timeout);

  // The arguments that have curl report the answer on its error output, behind its own words on a
  // failure: the HTTP status and the Content-Type, on a line of their own.
  static QStringList ReportArguments();
  // The answer's HTTP status as curl reported it; 0 when none.
  qint64 ReportedHTTPStatus() const;
  // The answer's Content-Type as curl reported it; empty when the answer had none.
  QString ReportedContentType() const;
  // What curl wrote to its error output before its report: its own words on a failure.
  QByteArray OwnWords() const;

 protected:
  void NotifyCompleted(qint64 exitCode, const QByteArray& output) override;

 private:
  static QString CurlExecutable() { return QStringLiteral("curl"); }
};
