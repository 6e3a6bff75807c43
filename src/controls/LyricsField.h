#pragma once

// The styled view of one song's lyrics: the title in bold and larger, two line ends, the credit, two
// line ends, and the lyrics body after the user's replacement rules. Every output reads the view, so
// replaced text and the user's own corrections are what is copied, saved, printed and written into
// the player; GetLyricsByFormat expands the output templates from it.

#include <QColor>
#include <memory>

#include "controls/QVTextArea.h"
#include "controls/ReplacementRuleRunner.h"
#include "sites/Lyrics.h"

class LyricsField : public QVTextArea {
  Q_OBJECT
 public:
  explicit LyricsField(QWidget* parent = nullptr);

  // The record on display, never null. The floating lyrics window's view shares the main view's.
  std::shared_ptr<Lyrics> LyricsData;
  // The user's replacement rules; none shows the body as the record holds it.
  std::shared_ptr<ReplacementRuleRunner> ReplacementRunner;

  // The body after the replacement rules; when a rule fails, the user is told and the body comes
  // back unreplaced.
  virtual QString GetLyrics();
  // A template with its tokens replaced from the view and its record: the full form for contents, the
  // short form ([title], [artist], [source] only, no tabs or line ends) for file names. Empty while the
  // record is not ready.
  virtual QString GetLyricsByFormat(const QString& format, bool fullForm) const;
  // The text on display now, with the user's edits, every line end as modStr::NL.
  virtual QString GetText() const;
  // Renders the record and raises LyricsShown; a record that is not ready leaves the view as it was.
  virtual void ShowLyrics();

  // The view as a whole, for the preferences' apply step: each applies to all the text on display
  // and to what is typed after. Sizes are pixels.
  QString TextFont() const { return font().family(); }
  void SetTextFont(const QString& family);
  qint64 TextSize() const { return textSize; }
  void SetTextSize(qint64 pixels);
  void SetTextAlignment(Qt::Alignment alignment);
  void SetTextColor(const QColor& color);

  static constexpr double kTitleScale = 1.5;
  static constexpr double kLineSpacing = 1.3;

  // The font size a text format carries for a size in pixels, and back.
  double PointsForPixels(double pixels) const;
  double PixelsForPoints(double points) const;

 Q_SIGNALS:
  // The ShowLyrics event: a record has just been rendered.
  void LyricsShown();

 private:
  void MergeAll(const QTextCharFormat& format);
  void MergeTitle(qint64 length, double pixels);

  qint64 textSize = 0;
  qint64 titleLength = 0;  // of the last rendering
};
