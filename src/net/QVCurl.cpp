#include "net/QVCurl.h"

#include <QRegularExpression>

namespace {
// The report's line: the status, a blank, the Content-Type (which holds no line end). A header long
// enough to pass the error output's limit is cut, never the status before it.
const QRegularExpression& ReportLine() {
  static const QRegularExpression line(QStringLiteral("\\n(\\d{3}) ([^\\n]*)$"));
  return line;
}
}  // namespace

void QVCurl::Execute(const QStringList& arguments, qint64 timeout) {
  ExecuteCommand(CurlExecutable(), arguments, timeout);
}

QStringList QVCurl::ReportArguments() {
  return {QStringLiteral("--write-out"), QStringLiteral("%{stderr}\n%{http_code} %{content_type}")};
}

qint64 QVCurl::ReportedHTTPStatus() const {
  const QRegularExpressionMatch m = ReportLine().match(QString::fromLatin1(ErrorOutput()));
  return m.hasMatch() ? m.captured(1).toLongLong() : 0;
}

QString QVCurl::ReportedContentType() const {
  const QRegularExpressionMatch m = ReportLine().match(QString::fromLatin1(ErrorOutput()));
  return m.hasMatch() ? m.captured(2).trimmed() : QString();
}

QByteArray QVCurl::OwnWords() const {
  const QByteArray all = ErrorOutput();
  const QRegularExpressionMatch m = ReportLine().match(QString::fromLatin1(all));
  return m.hasMatch() ? all.left(m.capturedStart()) : all;
}

void QVCurl::NotifyCompleted(qint64 exitCode, const QByteArray& output) {
  Q_EMIT Completed(exitCode, output);
}
