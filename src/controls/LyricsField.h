#pragma once

// The styled view of one song's lyrics: the title in bold and larger, two line ends, the credit, two
// line ends, and the lyrics body after the user's replacement rules (LyricsFormat composes the text).
// The user's commands read the view, so replaced text and the user's own corrections are what is
// copied, saved, printed and written into the player; GetLyricsByFormat expands the output templates
// from it. Right after a rendering the view's text is the record's whole text (LyricsFormat::Whole).

#include <QColor>
#include <QList>
#include <memory>

#include "controls/QVTextArea.h"
#include "sites/Lyrics.h"
#include "sites/ReplacementRuleRunner.h"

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
  // A template with its tokens replaced from the view's text and its record (LyricsFormat::Expand): the
  // full form for contents, the short form (LyricsFormat::ExpandName) for file names. Empty while the
  // record is not ready.
  virtual QString GetLyricsByFormat(const QString& format, bool fullForm) const;
  // The text on display now, with the user's edits, every line end as modStr::NL. While the view
  // shows a text reshaped for its layout (see ShowLyrics), the whole text as it came.
  virtual QString GetText() const;
  // Renders the record, in one edit of the view's text, and raises LyricsShown; a record that is not
  // ready leaves the view as it was. Laying out text takes time in proportion to its length (seconds
  // for a megabyte), and a paragraph is laid out at once, in a time that grows faster than its length
  // (seconds for 32 Ki letters without a break). So a text longer than kShownCharacters shows only its
  // beginning, marked as cut, and a paragraph longer than kLaidOutParagraph is shown as several, each
  // laid out in its own turn of the event loop. While the view shows a reshaped text it is read-only
  // until it shows something else; every output, and a copy of a selection, takes the text as it came.
  virtual void ShowLyrics();
  // Lays out a sample in the formats ShowLyrics gives, in a document of its own, so that the fonts the
  // first lyrics need are loaded before they come. The view itself does not change.
  void PrepareFonts() const;
  // Puts plain text in the view, reshaped as ShowLyrics reshapes it.
  void ShowPlainText(const QString& text);
  // The view shows the beginning of a longer text.
  bool IsCut() const { return cut_; }
  // The view shows the text reshaped: cut, or a long paragraph shown as several.
  bool IsReshaped() const { return reshaped_; }

  static constexpr qsizetype kShownCharacters = 32 * 1024;
  static constexpr qsizetype kLaidOutParagraph = 1024;

  // The view as a whole, for the preferences' apply step: each applies to all the text on display
  // and to what is typed after. Sizes are pixels. A font, alignment or colour that the text on display
  // already has from the last rendering or apply step, with no other edit since, is not applied again:
  // a change notice that changes nothing the view shows costs no layout.
  QString TextFont() const { return font().family(); }
  void SetTextFont(const QString& family);
  qint64 TextSize() const { return textSize; }
  void SetTextSize(qint64 pixels);
  void SetTextAlignment(Qt::Alignment alignment);
  void SetTextColor(const QColor& color);
  // The preferences' look, in that order: the font (the fixed-width one for a fixed-width record, else
  // the preference's, set only when it differs, letter case ignored), the size (when it differs), the
  // alignment (centred only when the preference asks and the record is not fixed-width), the colour.
  void ApplyPrefsLook();

  static constexpr double kTitleScale = 1.5;
  static constexpr double kLineSpacing = 1.3;

  // The font size a text format carries for a size in pixels, and back.
  double PointsForPixels(double pixels) const;
  double PixelsForPoints(double points) const;

 Q_SIGNALS:
  // The ShowLyrics event: a record has just been rendered.
  void LyricsShown();

 protected:
  // A copy or drag of a selection of a reshaped text carries none of the line ends added for the layout.
  QMimeData* createMimeDataFromSelection() const override;

 private:
  // Merges `format` into what is typed later and, when `text`, into all the text on display.
  void MergeAll(const QTextCharFormat& format, bool text);
  void MergeTitle(qint64 length, double pixels);
  // The format ShowLyrics gives the text, from the preferences.
  QTextCharFormat RunFormat() const;
  // The preference's text colour for the appearance in effect.
  static QColor ViewColor();
  // What the title has on top of that: bold, at `pixels` when it is above 0.
  QTextCharFormat TitleFormat(double pixels) const;

  // What the view lays out for `text`: its beginning and the mark that says it was cut when it is too
  // long, with a line end added where a paragraph grows longer than kLaidOutParagraph; `added` gets
  // those line ends' positions in the result, in order.
  static QString Reshaped(const QString& text, QList<qsizetype>* added);
  // Where a position in the text as it came lies in the text reshaped with line ends `added`.
  static qsizetype ShownPosition(const QList<qsizetype>& added, qsizetype position);
  void RememberWhole(const QString& whole, const QString& shown, QList<qsizetype> added);
  void ForgetWhole();

  qint64 textSize = 0;
  qint64 titleLength = 0;  // of the last rendering, in the view's text
  bool reshaped_ = false;
  bool cut_ = false;
  bool readOnlyBeforeReshape_ = false;
  QString wholeText_;       // while reshaped: what the outputs take
  QString shownText_;       // while reshaped: the view's text as rendered
  QList<qsizetype> added_;  // while reshaped: the line ends added for the layout

  // The look the whole text on display has from this view's own edits; forgotten at any other edit.
  int ownEdits_ = 0;
  QString keptFamily_;  // empty: not known
  Qt::Alignment keptAlignment_;
  bool alignmentKept_ = false;
  QColor keptColor_;  // invalid: not known
};
