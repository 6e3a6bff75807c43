#pragma once

// The version service's reply: a JSON object with the latest version, a message of the maker, the
// service keys kept for the run and the search providers the maker switches off. Reading it applies
// each member as it is met; acting on it shows the message, the provider notice and the update offer.

#include <QByteArray>
#include <QString>
#include <optional>

namespace VersionReply {

// What one reply told, for the outcome.
struct State {
  qint64 latestVersion = 0;
  bool hasLatestVersion = false;  // the reply carried a valid "LatestVersion"
  bool isLatest = false;
  QString displayVersion;
  QString message;
  qint64 switchedOff = 0;  // providers that were on and are now off
};

// Reads the reply and applies its members in order. None when the check ends here: an empty body, one
// that is not JSON, or one whose shape or value types are not the service's (each logged once; the
// members applied before a wrong one stay applied).
std::optional<State> Read(const QByteArray& body);

// The outcome, in order: the maker's message, the notice of switched-off providers (after the
// preferences have been applied to the windows), then the update window unless this build is the
// latest, the reply named no valid version, or the user declined that version.
void Act(const State& state);

// The message's headline and explanation: the text before the first "[BREAK]" and the text between
// it and a second one.
std::pair<QString, QString> SplitMessage(const QString& message);

}  // namespace VersionReply
