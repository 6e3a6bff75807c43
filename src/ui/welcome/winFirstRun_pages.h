#pragma once

// The titles and texts of the tutorial's seven pages, in page order.

#include <QList>
#include <QString>

struct TutorialPage {
  const char* titleName;  // the title label's name
  const char* textName;   // the text label's name
  QString title;
  QString text;
};

// `playerName` stands where the texts name the music player.
QList<TutorialPage> TutorialPages(const QString& playerName);
