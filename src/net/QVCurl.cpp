#include "net/QVCurl.h"

#include <QRegularExpression>

void QVCurl::Execute(const QStringList& arguments, qint64 timeout) {
  ExecuteCommand(CurlExecutable(), arguments, timeout);
}

qint64 QVCurl::ReportedHTTPStatus() const {
  static const QRegularExpression status(QStringLiteral("(\\d{3})\\s*$"));
  const QRegularExpressionMatch m = status.match(QString::fromLatin1(ErrorOutput()));
  return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

void QVCurl::NotifyCompleted(qint64 exitCode, const QByteArray& output) {
  Q_EMIT Completed(exitCode, output);
}
