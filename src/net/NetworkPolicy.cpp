/*
 * Turns the policy constants into the form each consumer takes: a scheme test, a message for the
 * user, curl arguments and environment variables for the helper.
 */
#include "net/NetworkPolicy.h"

namespace NetworkPolicy {

bool AllowedScheme(const QString& scheme) {
  // The list holds lower-case names and contains compares exactly, so "HTTPS" passes only because
  // it is lowered first.
  return kSchemes.contains(scheme.toLower());
}

QString TooLargeMessage() {
  return QStringLiteral("受信したデータが ") + QString::number(kBodyLimit / (1024 * 1024)) +
         QStringLiteral(" MB を超えたため、ダウンロードを中止しました。");
}

QStringList CurlArguments() {
  // Gives "=http,https"; the leading "=" makes curl permit these schemes alone instead of adding
  // them to its defaults. The same text serves --proto-redir, so a redirect cannot leave the set.
  const QString schemes = u'=' + kSchemes.join(u',');
  return {QStringLiteral("--location"),
          QStringLiteral("--max-redirs"),
          QString::number(kRedirectLimit),
          QStringLiteral("--proto"),
          schemes,
          QStringLiteral("--proto-redir"),
          schemes,
          QStringLiteral("--connect-timeout"),
          QString::number(kConnectTimeLimit),
          QStringLiteral("--max-filesize"),
          QString::number(kBodyLimit),
          QStringLiteral("-A"),
          kUserAgent};
}

// insert replaces a variable already present, so inherited values do not override the policy.
void ToHelperEnvironment(QProcessEnvironment& environment, qint64 totalSeconds) {
  environment.insert(QStringLiteral("QV_USER_AGENT"), kUserAgent);
  environment.insert(QStringLiteral("QV_MAX_BYTES"), QString::number(kBodyLimit));
  environment.insert(QStringLiteral("QV_MAX_REDIRECTS"), QString::number(kRedirectLimit));
  environment.insert(QStringLiteral("QV_CONNECT_TIME"), QString::number(kConnectTimeLimit));
  environment.insert(QStringLiteral("QV_TIME_LIMIT"), QString::number(totalSeconds));
  environment.insert(QStringLiteral("QV_SCHEMES"), kSchemes.join(u','));
}

}  // namespace NetworkPolicy
