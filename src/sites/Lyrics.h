#pragma once

// One song's lyrics as a site parser leaves them: read by the lyrics view and every output.

#include <QString>

class Lyrics {
 public:
  virtual ~Lyrics() = default;

  QString Artist;
  QString Credit;           // label, U+3000, value per line; lines joined by modStr::NL
  bool FixedWidth = false;  // chord sheets: fixed-width font, no centring
  QString InternalSource;   // site id
  QString Language = QStringLiteral("Japanese");
  QString LyricsText;  // the record's lyrics; a member may not share the class's name
  bool Ready = false;  // a parser finished the record; outputs and automatic actions wait for it
  QString Source;      // the site's display name
  QString Title;

  // Empties the record for the next download. Language stays: the dispatcher sets it per page.
  virtual void Reset();
};
