/*
 * Turns the user's rules text into ordered replacements and runs them over lyrics. The text passes
 * through ParseElements and ParseRule into the runner's constructor, which spreads the rules over
 * parallel lists that Apply walks. A text that cannot be read fails at construction and is caught
 * in FromPreferences; an expression that does not compile fails only when Apply runs it and is
 * caught in Applied. Both catchers fall back to lyrics without replacement.
 */
#include "sites/ReplacementRuleRunner.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"

// The reason is held twice: as UTF-8 for what(), and as a QString that handlers can show without
// converting it back.
ReplacementRulesError::ReplacementRulesError(const QString& m) : std::runtime_error(m.toStdString()), message(m) {}

namespace modReplacementRules {

QJsonArray ParseElements(const QString& rulesText) {
  // Blank text is not valid JSON, so it has to be taken as "no rules" before the parser rejects
  // it.
  if (rulesText.trimmed().isEmpty()) return {};
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(rulesText.toUtf8(), &error);
  // The offset counts bytes of the UTF-8 form, not characters: a kana before the error adds three.
  if (error.error != QJsonParseError::NoError)
    throw ReplacementRulesError(QStringLiteral("%1 at offset %2").arg(error.errorString()).arg(error.offset));
  // Only the empty object passes as "no rules"; one with keys falls through to the array check and
  // throws.
  if (doc.isObject() && doc.object().isEmpty()) return {};
  if (!doc.isArray()) throw ReplacementRulesError(QStringLiteral("the rules are not a JSON array"));
  return doc.array();
}

// The number counts from one and serves the error messages only.
ReplacementRule ParseRule(const QJsonValue& element, qint64 number) {
  const auto fail = [number](const QString& what) {
    return ReplacementRulesError(QStringLiteral("rule %1 %2").arg(number).arg(what));
  };
  if (!element.isObject()) throw fail(QStringLiteral("is not a JSON object"));
  const QJsonObject o = element.toObject();
  // Presence is checked before types, so an absent key is reported as missing and not as a value
  // of the wrong type.
  for (const char* key : {"source", "replacement", "regex"})
    if (!o.contains(QLatin1String(key))) throw fail(QStringLiteral("has no \"%1\"").arg(QLatin1String(key)));
  const QJsonValue source = o.value(QLatin1String("source"));
  const QJsonValue replacement = o.value(QLatin1String("replacement"));
  const QJsonValue regex = o.value(QLatin1String("regex"));
  if (!source.isString()) throw fail(QStringLiteral("has a \"source\" that is not a text"));
  if (!replacement.isString()) throw fail(QStringLiteral("has a \"replacement\" that is not a text"));
  if (!regex.isBool()) throw fail(QStringLiteral("has a \"regex\" that is not true or false"));
  return {source.toString(), replacement.toString(), regex.toBool()};
}

QList<ReplacementRule> Parse(const QString& rulesText) {
  const QJsonArray elements = ParseElements(rulesText);
  QList<ReplacementRule> rules;
  // The first bad element throws and the rules read so far are dropped, so a caller gets the
  // complete list or none.
  for (qsizetype i = 0; i < elements.size(); ++i) rules.append(ParseRule(elements[i], i + 1));
  return rules;
}

namespace {

// A JSON string literal, escaped by Qt's own writer.
QString JsonString(const QString& text) {
  // QJsonDocument takes an array or an object at its top, not a bare string, so the text is
  // wrapped in an array and the outer brackets are cut off: ["a"] gives "a" with its quotes.
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

QString Serialize(const QList<ReplacementRule>& rules) {
  // Written by hand: QJsonObject sorts its keys, and the text keeps source, replacement, regex.
  QStringList items;
  for (const ReplacementRule& r : rules)
    items.append(QStringLiteral("{\"source\":") + JsonString(r.source) + QStringLiteral(",\"replacement\":") +
                 JsonString(r.replacement) + QStringLiteral(",\"regex\":") +
                 (r.regex ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('}'));
  // No rules give "[]", which ParseElements reads back as an empty list.
  return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace modReplacementRules

ReplacementRuleRunner::ReplacementRuleRunner(const QString& rulesText) {
  // The three lists grow together, so one index names the same rule in each of them; Apply relies
  // on that.
  for (const ReplacementRule& r : modReplacementRules::Parse(rulesText)) {
    SourcePatterns.append(r.source);
    ReplacementPatterns.append(r.replacement);
    UseRegEx.append(r.regex);
  }
}

QString ReplacementRuleRunner::Apply(const QString& text) const {
  QString out = text;
  for (qsizetype i = 0; i < SourcePatterns.size(); ++i) {
    // An empty source matches nothing, in either kind of rule.
    if (SourcePatterns[i].isEmpty()) continue;
    // Each rule works on the result of the ones before it: with a to b followed by b to c, "a"
    // ends as "c".
    out = UseRegEx[i] ? modStr::RegExReplace(out, SourcePatterns[i], ReplacementPatterns[i])
                      : modStr::ReplaceAll(out, SourcePatterns[i], ReplacementPatterns[i]);
  }
  return out;
}

// Starts as null. Whoever holds a copy of this pointer keeps that runner alive after another is
// put in force.
std::shared_ptr<ReplacementRuleRunner> ReplacementRuleRunner::InForce;

QString ReplacementRuleRunner::Applied(const ReplacementRuleRunner* rules, const QString& text, bool tell) {
  if (!rules) return text;
  try {
    // Apply works on its own copy, so when it throws, `text` is still whole for the return below.
    return rules->Apply(text);
  } catch (const modStr::RegExPatternError& e) {
    if (tell) ReportFailure(e.message);
  }
  return text;
}

void ReplacementRuleRunner::ReportFailure(const QString& message) {
  modMsg::SimpleError(
      QStringLiteral("置換ルールの実行中にエラーが発生しました"),
      QStringLiteral("置換ルールが正しく設定されていることを環境設定画面で確認してください。") + message);
}

std::shared_ptr<ReplacementRuleRunner> ReplacementRuleRunner::FromPreferences(const QString& rulesText) {
  // The apply step runs at every download: a text that cannot be read is reported the first time only.
  static QString lastReported;
  static bool reported = false;
  try {
    auto runner = std::make_shared<ReplacementRuleRunner>(rulesText);
    // Reached only when the constructor did not throw. Clearing the flag lets the same broken text
    // be reported again once a readable one has come between.
    reported = false;
    return runner;
  } catch (const ReplacementRulesError& e) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Failed to parse replacement rules configuration"));
    // The log gets every failure, the user only a new one: broken texts A, A, B in a row are shown
    // twice, for the first A and for B.
    if (!reported || lastReported != rulesText) {
      reported = true;
      lastReported = rulesText;
      ReportFailure(e.message);
    }
    // Applied takes a null runner as "no rules" and returns the lyrics unchanged.
    return nullptr;
  }
}
