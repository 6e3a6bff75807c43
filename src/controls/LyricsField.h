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
  // The text on display now, with the user's edits, every line end as modStr::NL. While a long text
  // is shown cut (see ShowLyrics), the whole text.
  virtual QString GetText() const;
  // Renders the record and raises LyricsShown; a record that is not ready leaves the view as it was.
  // Laying out text takes time in proportion to its length (seconds for a megabyte), so a text longer
  // than kShownCharacters shows only its beginning, marked as cut, and the view is read-only until it
  // shows something else; every output still takes the whole text.
  virtual void ShowLyrics();
  // Puts plain text in the view, cut as ShowLyrics cuts it.
  void ShowPlainText(const QString& text);
  // The view shows the beginning of a longer text.
  bool IsCut() const { return cut_; }

  static constexpr qsizetype kShownCharacters = 32 * 1024;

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

  // The beginning of `text` and the mark that says it was cut; `text` itself when short enough.
  static QString Shortened(const QString& text);
  // After a rendering: keeps the whole text when the view shows it cut.
  void RememberWhole(const QString& whole);
  void ForgetWhole();

  qint64 textSize = 0;
  qint64 titleLength = 0;  // of the last rendering
  bool cut_ = false;
  bool readOnlyBeforeCut_ = false;
  QString wholeText_;  // while cut: what the outputs take
  QString shownText_;  // while cut: the view's text as rendered
};
