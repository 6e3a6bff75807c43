/*
 * Builds the problem report in two steps. Gather copies the state of the running program and the
 * details of the exception into a Facts value, and Write turns such a value into JSON text without
 * looking at the program again. The same Facts can therefore be written indented for a preview and
 * compact for sending with equal content. Redaction takes place in Write, so Facts holds the texts
 * as Gather found them.
 */
#include "diagnostics/ReportDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <system_error>

#include "diagnostics/winDebug.h"
#include "prefs/modPrefs.h"
#include "ui/main/winMain.h"
#include "ui/search/winSearch.h"
#include "util/DebugLog.h"
#include "util/DebugLogPolicy.h"
#include "util/RuntimeException.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace ReportDocument {

namespace {

QString DebugText() {
  if (modPrefs::other_useDebugTools) {
    QString text;
    // Every row ends with a line break here, including the last, while the joined buffer below has
    // breaks only between its entries.
    for (const QString& row : winDebug::instance()->Rows()) text += row + modStr::NL;
    return text;
  }
  return DebugLog::Buffer.join(modStr::NL);
}

}  // namespace

QString CommentWithoutDefault(const QString& comment, const QString& defaultText) {
  if (defaultText.isEmpty()) return comment;
  QString text = comment;
  // Removes each exact, case-sensitive occurrence and leaves the text around it, spaces included:
  // with the default "Hi", "Hi there Hi" becomes " there ".
  text.remove(defaultText);
  return text;
}

Facts Gather(const std::exception& error, const QString& comment) {
  Facts facts;
  facts.comment = comment;
  // The debug text first: what the reading of the rest writes to the log is not in this report.
  facts.debug = DebugText();
  facts.version = modVersion::SVersion();
  facts.stage = modVersion::ReleaseStage();
  // The main window is there for the whole run; a report made without it names no page.
  if (const winMain* main = winMain::existing()) facts.lastURL = main->LastURL;
  // Likewise a report made before the search window exists names no keywords.
  if (const winSearch* search = winSearch::existing())
    facts.query = {search->queryTitle, search->queryArtist, search->queryLyrics, search->queryTV};
  facts.preferences = modPrefs::GeneratePrefsData(true);
  facts.systemVersion = modVersion::SystemVersion;
  facts.systemCPU = modVersion::SystemCPU;
  facts.errorType = modMsg::ExceptionTypeName(error);
  facts.errorMessage = QString::fromUtf8(error.what());
  // The error arrives by reference and so keeps its real class, which these casts test. Other
  // exceptions leave the stack empty and the number 0.
  if (const auto* own = dynamic_cast<const RuntimeException*>(&error)) facts.stack = own->Stack();
  if (const auto* system = dynamic_cast<const std::system_error*>(&error)) facts.errorNumber = system->code().value();
  return facts;
}

QString Write(const Facts& facts, bool compact) {
  using DebugLogPolicy::Redact;
  // Built from the inside out, because a QJsonObject is copied by value into its parent: a change
  // to query after user is made would not reach the document. A new member that can carry free
  // text needs Redact here, since Gather does not apply it.
  const QJsonObject query{{QStringLiteral("title"), Redact(facts.query.title)},
                          {QStringLiteral("artist"), Redact(facts.query.artist)},
                          {QStringLiteral("lyrics"), Redact(facts.query.lyrics)},
                          {QStringLiteral("tv"), Redact(facts.query.tv)}};
  const QJsonObject user{{QStringLiteral("url"), Redact(facts.lastURL)},
                         {QStringLiteral("query"), query},
                         {QStringLiteral("preferences"), Redact(facts.preferences)}};
  const QJsonObject quavero{{QStringLiteral("version"), facts.version},
                            {QStringLiteral("stage"), facts.stage},
                            {QStringLiteral("user"), user},
                            {QStringLiteral("debug"), Redact(facts.debug)}};
  // The report service reads these members as they stand; the platform is this one.
  const QJsonObject system{{QStringLiteral("platform"), QStringLiteral("Linux")},
                           {QStringLiteral("version"), facts.systemVersion},
                           {QStringLiteral("cpu"), facts.systemCPU},
                           {QStringLiteral("cocoa"), true},
                           {QStringLiteral("x86_64"), true}};
  const QJsonObject error{{QStringLiteral("type"), facts.errorType},
                          {QStringLiteral("message"), Redact(facts.errorMessage)},
                          {QStringLiteral("number"), facts.errorNumber},
                          {QStringLiteral("stacktrace"), Redact(facts.stack.join(modStr::NL))}};
  // QJsonObject keeps its keys sorted, so the order of the members here does not set their order
  // in the text.
  const QJsonObject root{{QStringLiteral("comment"), Redact(facts.comment)},
                         {QStringLiteral("error"), error},
                         {QStringLiteral("system"), system},
                         {QStringLiteral("quavero"), quavero}};
  return QString::fromUtf8(QJsonDocument(root).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented));
}

}  // namespace ReportDocument
