#pragma once

// The user's lyrics replacement rules, read from their JSON text and applied in list order.
//
// The rules text is one JSON array of objects {"source": text, "replacement": text, "regex": bool};
// "[]", "{}" and blank text hold no rules. A plain rule replaces every occurrence of its source, a
// regex rule every match of its expression ("$n" or "\n" in the replacement stand for group n);
// letter case is ignored by both. A rule with an empty source matches nothing.

#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

// A rules text that cannot be read; `message` says why, for the user.
class ReplacementRulesError : public std::runtime_error {
 public:
  explicit ReplacementRulesError(const QString& message);
  QString message;
};

// One rule as the rules text holds it.
struct ReplacementRule {
  QString source;
  QString replacement;
  bool regex = false;
  bool operator==(const ReplacementRule&) const = default;
};

namespace modReplacementRules {

// Every reader throws ReplacementRulesError for a text that is not valid JSON or not of that shape.
// The rules' elements, not yet read as rules.
QJsonArray ParseElements(const QString& rulesText);
ReplacementRule ParseRule(const QJsonValue& element, qint64 number);
QList<ReplacementRule> Parse(const QString& rulesText);
// The compact rules text of the rules, keys in the order source, replacement, regex.
QString Serialize(const QList<ReplacementRule>& rules);

}  // namespace modReplacementRules

class ReplacementRuleRunner {
 public:
  // Throws ReplacementRulesError for a rules text that cannot be read.
  explicit ReplacementRuleRunner(const QString& rulesText);
  virtual ~ReplacementRuleRunner() = default;

  // The text after every rule. Throws modStr::RegExPatternError when an expression does not compile;
  // no partly replaced text comes out then.
  virtual QString Apply(const QString& text) const;

  // The runner for the stored rules, or none when they cannot be read: then the error is shown once
  // per rules text, and the lyrics are shown without replacement rather than breaking the caller.
  static std::shared_ptr<ReplacementRuleRunner> FromPreferences(const QString& rulesText);

  // Tells the user that the rules could not be run or read, with the reason.
  static void ReportFailure(const QString& message);

  // `text` after `rules` (none: as it is). When an expression does not compile the text comes back as
  // it is, and the user is told when `tell`.
  static QString Applied(const ReplacementRuleRunner* rules, const QString& text, bool tell);

  // The rules the preferences put in force at their last apply: none while they are off or cannot be
  // read. The lyrics view shows the lyrics through them, and a finished download's actions take them.
  static std::shared_ptr<ReplacementRuleRunner> InForce;

 private:
  QStringList SourcePatterns;
  QStringList ReplacementPatterns;
  QList<bool> UseRegEx;
};
