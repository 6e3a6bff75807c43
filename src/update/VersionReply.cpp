/*
 * Reads the version service's JSON reply and then acts on it, in two separate steps. Read walks
 * the members and hands each to Visit, which writes keys and switches straight into modPrefs and
 * collects the rest in a State; a SemanticsError from any helper ends the walk and yields no
 * State. Act takes a finished State and shows the notices and, where one is due, the update
 * window.
 */
#include "update/VersionReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <stdexcept>

#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "update/winSoftwareUpdate.h"
#include "util/DebugLog.h"
#include "util/modMsg.h"
#include "util/modStr.h"
#include "util/modVersion.h"

namespace VersionReply {

namespace {

void Log(const QString& kind, const QString& message) {
  DebugLog::Event(kind, QStringLiteral("VersionChecker: ") + message);
}

// A member whose shape is not the service's: the visit stops and the check ends.
class SemanticsError : public std::runtime_error {
 public:
  // The text is held as UTF-8 by the standard exception; Read turns it back with fromStdString for
  // the log.
  explicit SemanticsError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

QString Text(const QJsonValue& value, const QString& key) {
  if (!value.isString()) throw SemanticsError(u'"' + key + QStringLiteral("\" is not a text"));
  return value.toString();
}

// Accepts 120 and 1e3, throws on 1.5 and on the text "120".
qint64 WholeNumber(const QJsonValue& value, const QString& key) {
  const double number = value.toDouble();
  // Within the 64-bit range and without a fraction; 2^63 itself is already outside.
  if (!value.isDouble() || !std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 0x1p63)
    throw SemanticsError(u'"' + key + QStringLiteral("\" is not a whole number"));
  // toInteger gives the stored 64-bit integer, so numbers above 2^53 keep digits that the double
  // used for the checks would have rounded away.
  return value.toInteger(static_cast<qint64>(number));
}

// Turns off the preference of each listed provider and counts only those that were on. Ids match
// without regard to case, and one that matches nothing is passed over. An element that is not a
// text throws, and the providers before it in the list stay off.
void SwitchOffProviders(const QJsonValue& value, const QString& key, State& state) {
  QJsonArray ids;
  if (value.isArray()) {
    ids = value.toArray();
  } else if (!value.isObject() || !value.toObject().isEmpty()) {
    // An empty object reads as an empty list; anything else is no list of providers.
    throw SemanticsError(u'"' + key + QStringLiteral("\" is not a list"));
  }
  for (qsizetype i = 0; i < ids.size(); ++i) {
    // The index goes into the error text: a wrong third element is reported as
    // DisableLyricsSearchProviders[2].
    const QString id = Text(ids.at(i), key + u'[' + QString::number(i) + u']');
    const auto named = [&id](const char* provider) {
      return id.compare(QLatin1String(provider), Qt::CaseInsensitive) == 0;
    };
    // The engines by their provider ids, and JOYSOUND, which has no engine here.
    bool* preference = named("Joysound") ? &modPrefs::search_useJoysound : nullptr;
    for (const SearchEngine* engine : SearchEngine::All())
      if (named(engine->Provider())) preference = engine->Preference();
    // Testing the current value keeps the count right: an id listed twice, or a provider the user
    // had already turned off, adds nothing the second time.
    if (preference && *preference) {
      *preference = false;
      ++state.switchedOff;
    }
  }
  // The first number is what this reply changed, the second the length of the list, with unknown
  // ids and providers already off included.
  Log(QStringLiteral("Checkpoint"), QString::number(state.switchedOff) +
                                        QStringLiteral(" search providers automatically disabled (") +
                                        QString::number(ids.size()) +
                                        QStringLiteral(" of supported search providers currently disabled by the "
                                                       "developer)"));
}

// Applies one member, its name compared without regard to case. An unknown name is only logged and
// does not end the check, so the service can add members without breaking this reader.
void Visit(const QString& name, const QJsonValue& value, State& state) {
  const auto is = [&](const char* key) { return name.compare(QLatin1String(key), Qt::CaseInsensitive) == 0; };
  if (is("LatestVersion")) {
    state.latestVersion = WholeNumber(value, name);
    state.hasLatestVersion = true;
    // With the running version at 100, a latest version of 120 gives false, and 100 or 90 gives
    // true. A build that is not a final release counts as the latest whatever the number, so Act
    // offers it no update.
    state.isLatest = !modVersion::FinalRelease || modVersion::IVersion() >= state.latestVersion;
    modPrefs::x_isLatestVersion = state.isLatest;
    Log(QStringLiteral("Checkpoint"), QStringLiteral("Latest = ") + QString::number(state.latestVersion) +
                                          QStringLiteral("; IsLatest = ") + modStr::BooleanToStr(state.isLatest));
  } else if (is("DisplayLatestVersion")) {
    state.displayVersion = Text(value, name);
  } else if (is("ShowMessage")) {
    state.message = Text(value, name);
  } else if (is("ExtraEngineKey")) {
    modPrefs::x_extraenginekey = Text(value, name);
  } else if (is("XKNA")) {
    modPrefs::x_kashinaviKey = Text(value, name);
  } else if (is("XYAK")) {
    modPrefs::x_yahoo_music_apikey = Text(value, name);
  } else if (is("XKNT")) {
    modPrefs::x_if_key = Text(value, name);
  } else if (is("DisableLyricsSearchProviders")) {
    SwitchOffProviders(value, name, state);
  } else {
    Log(QStringLiteral("Error"), QStringLiteral("Undefined key: ") + name);
  }
}

}  // namespace

std::optional<State> Read(const QByteArray& body) {
  if (body.isEmpty()) {
    Log(QStringLiteral("Error"), QStringLiteral("Empty data"));
    return std::nullopt;
  }
  QJsonDocument document;
  // A body of white space only reads as an empty object.
  if (!body.trimmed().isEmpty()) {
    QJsonParseError error;
    document = QJsonDocument::fromJson(body, &error);
    if (document.isNull()) {
      Log(QStringLiteral("Error"), QStringLiteral("Failed to parse JSON: ") + error.errorString());
      return std::nullopt;
    }
  }
  // For a white-space body the document is still null here; its object() is empty, so the State
  // keeps its defaults and Act does nothing with it.
  State state;
  try {
    if (document.isArray()) throw SemanticsError(QStringLiteral("the reply is a list, not an object"));
    const QJsonObject members = document.object();
    // QJsonObject iterates by sorted key and not in the order of the reply's text, so no member
    // may rely on another having been written before it.
    for (auto member = members.begin(); member != members.end(); ++member) Visit(member.key(), *member, state);
  } catch (const SemanticsError& error) {
    Log(QStringLiteral("Error"), QStringLiteral("Semantics error in JSON: ") + QString::fromStdString(error.what()));
    return std::nullopt;
  }
  return state;
}

// "A[BREAK]B[BREAK]C" gives "A" and "B", and C is dropped. Without a second marker the length
// passed to mid is -1, which takes the rest; without any marker the whole message is the headline.
std::pair<QString, QString> SplitMessage(const QString& message) {
  const QString marker = QStringLiteral("[BREAK]");
  const qsizetype first = message.indexOf(marker);
  if (first < 0) return {message, QString()};
  const qsizetype start = first + marker.size();
  const qsizetype second = message.indexOf(marker, start);
  return {message.left(first), message.mid(start, second < 0 ? -1 : second - start)};
}

void Act(const State& state) {
  if (!state.message.isEmpty()) {
    const auto [headline, explanation] = SplitMessage(state.message);
    modMsg::SimpleNotification(headline, explanation);
  }
  // Visit changed the preferences directly, so they are applied only now, and only when a provider
  // really went off.
  if (state.switchedOff > 0) {
    modPrefs::PostProcess();
    modMsg::SimpleNotification(
        QStringLiteral("一部の歌詞検索サイトが利用できなくなりました。"),
        QStringLiteral("歌詞検索サイトがサービスを終了または中断したため、") + QString::number(state.switchedOff) +
            QStringLiteral(" 個の歌詞検索サイトを検索対象から外しました。サービスが再開された場合は、手動で有効化す"
                           "ることもできます。"));
  }
  // A reply without a valid latest version offers nothing: there is no version to offer.
  if (state.isLatest || !state.hasLatestVersion) return;
  // Only the exact number is skipped: after declining 120 the user is still offered 130.
  if (state.latestVersion == modPrefs::update_dontNotifyAgain) {
    Log(QStringLiteral("Checkpoint"), QStringLiteral("Update notification ignored by user's choice"));
    return;
  }
  auto* window = new winSoftwareUpdate(state.displayVersion, state.latestVersion);
  // Replaces an earlier refusal with the running version, which is below the offered one here and
  // so cannot suppress it. It is done before the window appears, as closing the window may store a
  // new refusal.
  modPrefs::update_dontNotifyAgain = modVersion::IVersion();
  window->ShowUpdateNotification();
}

}  // namespace VersionReply
