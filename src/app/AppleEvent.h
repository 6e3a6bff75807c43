#pragma once

// One event of the program's own suite as the bus service hands it to App::Event_HandleAppleEvent:
// its parameters by keyword ("----" the direct parameter, "kTtl", "kArt", "kLrc", "kTVT"), the reply the
// handler sets, and, when the handler refuses the event, the reason the sender is told.

#include <QHash>
#include <QString>
#include <QVariant>

#include "player/modAE.h"

class AppleEvent {
 public:
  QHash<QString, QVariant> Parameters;

  // A missing parameter reads as the empty text, or as false.
  QString StringParam(const QString& keyword) const { return Parameters.value(keyword).toString(); }
  bool BooleanParam(const QString& keyword) const { return Parameters.value(keyword).toBool(); }

  // The reply's direct parameter when it is a Boolean or a number.
  QVariant ReplyValue;
  // Typed parameters of the reply ("----" of type "utxt" for a text).
  modAE::EventRecord Reply;

  // Why the event was refused, one word ("NotStarted", "NoAddress" ...); empty while it was not.
  QString Refusal;
  // What the sender is told of this refusal where the reason's own words say too little; empty: those.
  QString RefusalText;
};
