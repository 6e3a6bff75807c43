/*
 * Renders a lyrics record or plain text into the view and keeps its formats in step with the
 * preferences. Text first passes through Reshaped, which cuts it and splits long paragraphs;
 * RememberWhole then stores the text as it came, for GetText to return. Rendering and format edits
 * raise ownEdits_, so the textChanged handler can tell them from other edits, which drop the kept
 * look and may end the reshaped state. A rendering has to call ForgetWhole before it replaces the
 * text and RememberWhole after it.
 */
#include "controls/LyricsField.h"

#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Appearance.h"
#include "platform/DefaultFonts.h"
#include "prefs/modPrefs.h"
#include "sites/LyricsFormat.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

LyricsField::LyricsField(QWidget* parent) : QVTextArea(parent), LyricsData(std::make_shared<Lyrics>()) {
  // Any edit but the view's own: the look it kept is no longer known, and anything else put in the
  // view ends the reshaped rendering.
  connect(this, &QTextEdit::textChanged, this, [this] {
    // A count and not a flag: MergeTitle runs inside ShowLyrics, and its end must not lift the
    // outer guard.
    if (ownEdits_ > 0) return;
    keptFamily_.clear();
    alignmentKept_ = false;
    keptColor_ = QColor();
    // textChanged also comes for changes of format alone, so the reshaped state ends only when the
    // characters differ from those rendered.
    if (reshaped_ && toPlainText() != shownText_) ForgetWhole();
  });
}

QString LyricsField::Reshaped(const QString& text, QList<qsizetype>* added) {
  QString shown = text;
  if (text.size() > kShownCharacters) {
    qsizetype end = kShownCharacters;
    // If the last unit kept is the first half of a surrogate pair, the cut moves back by one so
    // that the pair is not split.
    if (text.at(end - 1).isHighSurrogate()) --end;
    shown = text.left(end) + modStr::NL + modStr::NL +
            QStringLiteral("…（長すぎるため、ここから先は表示していません。全 ") + QString::number(text.size()) +
            QStringLiteral(" 文字をコピー、保存、適用に使います）");
  }
  // A paragraph ends after a space near the limit, else at the limit, never inside a character.
  constexpr qsizetype kSpaceWindow = 128;
  QString out;
  qsizetype run = 0;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const QChar ch = shown.at(i);
    if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QChar::ParagraphSeparator) {
      run = 0;
      continue;
    }
    // A low surrogate or a combining mark belongs to the character before it, so no break may come
    // in front of it.
    const bool whole = !ch.isLowSurrogate() && !ch.isMark();
    // With a limit of 1024 and a window of 128, a run of 896 or more breaks at the first non-space
    // after a space, and a run of 1024 breaks before the next whole character. Since `run` is at
    // least 896 in the second case, `i - 1` is a valid index.
    if (whole && (run >= kLaidOutParagraph ||
                  (run >= kLaidOutParagraph - kSpaceWindow && shown.at(i - 1).isSpace() && !ch.isSpace()))) {
      out += QStringView(shown).mid(copied, i - copied);
      copied = i;
      // Taken before the line end is appended, so this is the line end's own index in the result,
      // with earlier additions already counted.
      added->append(out.size());
      out += QLatin1Char('\n');
      run = 0;
    }
    ++run;
  }
  if (copied == 0) return shown;
  return out + QStringView(shown).mid(copied);
}

// The positions in `added` count the line ends before them, so `shown` is compared after each
// step. With added {1000, 2001}, position 2500 becomes 2502, while 2000 becomes 2001 and stops
// there, in front of the second line end.
qsizetype LyricsField::ShownPosition(const QList<qsizetype>& added, qsizetype position) {
  qsizetype shown = position;
  for (const qsizetype at : added) {
    if (at >= shown) break;
    ++shown;
  }
  return shown;
}

// Does nothing for a text that was neither cut nor split. ForgetWhole must have run since the last
// reshaping; otherwise the read-only state saved here would be the one set below, and the view
// would stay read-only afterwards.
void LyricsField::RememberWhole(const QString& whole, const QString& shown, QList<qsizetype> added) {
  if (added.isEmpty() && whole.size() <= kShownCharacters) return;
  reshaped_ = true;
  cut_ = whole.size() > kShownCharacters;
  wholeText_ = whole;
  shownText_ = shown;
  added_ = std::move(added);
  readOnlyBeforeReshape_ = isReadOnly();
  setReadOnly(true);
}

void LyricsField::ForgetWhole() {
  // Without this check a second call would overwrite the view's read-only state with an old saved
  // value.
  if (!reshaped_) return;
  reshaped_ = false;
  cut_ = false;
  wholeText_.clear();
  shownText_.clear();
  added_.clear();
  setReadOnly(readOnlyBeforeReshape_);
}

void LyricsField::ShowPlainText(const QString& text) {
  ForgetWhole();
  QList<qsizetype> added;
  const QString shown = Reshaped(text, &added);
  setPlainText(shown);
  // The text is read back from the view because the document may normalise characters, and the
  // textChanged handler compares against toPlainText().
  RememberWhole(text, toPlainText(), std::move(added));
}

QMimeData* LyricsField::createMimeDataFromSelection() const {
  const QTextCursor c = textCursor();
  if (added_.isEmpty() || !c.hasSelection()) return QVTextArea::createMimeDataFromSelection();
  const qsizetype start = c.selectionStart();
  QString text = c.selectedText();
  // From the end, so that the positions before stay where they were.
  for (auto it = added_.crbegin(); it != added_.crend(); ++it) {
    // Turns a document position into an index in the selection: an added line end at 1024 in a
    // selection from 1000 is at index 24. Those outside the selection are skipped.
    const qsizetype at = *it - start;
    if (at >= 0 && at < text.size()) text.remove(at, 1);
  }
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  text.replace(QChar::LineSeparator, QLatin1Char('\n'));
  auto* data = new QMimeData;
  data->setText(text);
  return data;
}

// Starts from the record's body, so the user's edits in the view are not in the result.
QString LyricsField::GetLyrics() {
  return ReplacementRuleRunner::Applied(ReplacementRunner.get(), LyricsData->LyricsText, true);
}

QString LyricsField::GetLyricsByFormat(const QString& format, bool fullForm) const {
  return fullForm ? LyricsFormat::Expand(format, *LyricsData, GetText())
                  : LyricsFormat::ExpandName(format, *LyricsData);
}

QString LyricsField::GetText() const {
  return LyricsFormat::PlainText(reshaped_ ? wholeText_ : toPlainText());
}

void LyricsField::ShowLyrics() {
  const Lyrics& data = *LyricsData;
  if (!data.Ready) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("ShowLyrics: data is not ready"));
    return;
  }
  const QString whole = LyricsFormat::ComposedAfter(data, ReplacementRunner.get());
  ForgetWhole();
  QList<qsizetype> added;
  const QString shown = Reshaped(whole, &added);

  const QTextCharFormat run = RunFormat();
  const QColor color = run.foreground().color();
  QTextBlockFormat paragraph;
  const Qt::Alignment alignment = modPrefs::view_centering && !data.FixedWidth ? Qt::AlignHCenter : Qt::AlignLeft;
  paragraph.setAlignment(alignment);
  paragraph.setLineHeight(kLineSpacing * 100, QTextBlockFormat::ProportionalHeight);

  // One edit: the view lays the text out once, after it has every format. Nothing of the previous
  // rendering stays: neither its text nor any of its formats.
  ++ownEdits_;
  clear();
  QTextCursor c(document());
  c.beginEditBlock();
  c.setCharFormat(run);
  c.insertText(shown, run);
  // The title opens the text, but line ends added within a long title push its end further on. The
  // length is limited to the part that can be on display before it is converted.
  titleLength = ShownPosition(added, qMin(data.Title.size(), kShownCharacters));
  MergeTitle(titleLength, float(double(modPrefs::view_fontSize) * kTitleScale));
  c.select(QTextCursor::Document);
  c.mergeBlockFormat(paragraph);
  c.endEditBlock();
  --ownEdits_;
  // These values describe what was just rendered, so the next apply step can skip a font,
  // alignment or colour that has not changed.
  keptFamily_ = modPrefs::view_font;
  keptAlignment_ = alignment;
  alignmentKept_ = true;
  keptColor_ = color;
  RememberWhole(whole, toPlainText(), std::move(added));

  Q_EMIT LyricsShown();
}

QTextCharFormat LyricsField::RunFormat() const {
  QTextCharFormat run;
  if (!modPrefs::view_font.isEmpty()) run.setFontFamilies(QStringList{modPrefs::view_font});
  if (modPrefs::view_fontSize > 0) run.setFontPointSize(PointsForPixels(double(modPrefs::view_fontSize)));
  run.setForeground(ViewColor());
  return run;
}

QColor LyricsField::ViewColor() {
  return modPrefs::GetViewFontColor(platform::IsDarkAppearance());
}

void LyricsField::PrepareFonts() const {
  QTextDocument sample;
  sample.setDefaultFont(document()->defaultFont());
  const QTextCharFormat run = RunFormat();
  QTextCharFormat title = run;
  title.merge(TitleFormat(double(modPrefs::view_fontSize) * kTitleScale));
  // Kanji, both kana and Latin letters: the scripts lyrics here are written in.
  const QString text = QStringLiteral("歌詞 うた ウタ Lyrics 1");
  QTextCursor c(&sample);
  c.insertText(text, title);
  c.insertBlock();
  c.insertText(text, run);
  sample.setTextWidth(viewport()->width());
  // Asking for the size forces the layout, which is what loads the fonts.
  sample.size();
}

QTextCharFormat LyricsField::TitleFormat(double pixels) const {
  QTextCharFormat title;
  title.setFontWeight(QFont::Bold);
  if (pixels > 0) title.setFontPointSize(PointsForPixels(pixels));
  return title;
}

void LyricsField::MergeTitle(qint64 length, double pixels) {
  if (length <= 0) return;
  QTextCursor c(document());
  c.setPosition(0);
  // characterCount() includes the document's final paragraph separator, so the last valid cursor
  // position is one less; an empty document gives 0.
  c.setPosition(qMin(int(length), document()->characterCount() - 1), QTextCursor::KeepAnchor);
  ++ownEdits_;
  c.mergeCharFormat(TitleFormat(pixels));
  --ownEdits_;
}

void LyricsField::MergeAll(const QTextCharFormat& format, bool text) {
  ++ownEdits_;
  if (text) {
    QTextCursor c(document());
    c.select(QTextCursor::Document);
    c.mergeCharFormat(format);
  }
  // What is typed later takes the same format.
  mergeCurrentCharFormat(format);
  --ownEdits_;
}

void LyricsField::SetTextFont(const QString& family) {
  QFont f = font();
  f.setFamily(family);
  setFont(f);
  QTextCharFormat format;
  format.setFontFamilies(QStringList{family});
  // An empty kept family means "not known", so an empty `family` cannot count as a match and is
  // merged into the text every time.
  MergeAll(format, family.isEmpty() || family != keptFamily_);
  keptFamily_ = family;
}

void LyricsField::SetTextSize(qint64 pixels) {
  // Stored even when it is 0 or less, so that ApplyPrefsLook sees no difference next time; fonts
  // and formats then stay as they are.
  textSize = pixels;
  if (pixels <= 0) return;
  QFont f = font();
  f.setPixelSize(int(pixels));
  setFont(f);
  QTextCharFormat format;
  format.setFontPointSize(PointsForPixels(double(pixels)));
  MergeAll(format, true);
  // The title keeps its larger size.
  MergeTitle(titleLength, float(double(pixels) * kTitleScale));
}

void LyricsField::SetTextAlignment(Qt::Alignment alignment) {
  // Merging a block format lays the whole text out again, so an alignment known to be in place
  // returns early.
  if (alignmentKept_ && keptAlignment_ == alignment) return;
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat paragraph;
  paragraph.setAlignment(alignment);
  ++ownEdits_;
  c.mergeBlockFormat(paragraph);
  --ownEdits_;
  keptAlignment_ = alignment;
  alignmentKept_ = true;
}

void LyricsField::SetTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  setPalette(p);
  QTextCharFormat format;
  format.setForeground(color);
  // An invalid kept colour means the text may hold mixed colours after another edit, so the merge
  // is done even if `color` equals the last one set.
  MergeAll(format, !keptColor_.isValid() || color != keptColor_);
  keptColor_ = color;
}

void LyricsField::ApplyPrefsLook() {
  const bool fixedWidth = LyricsData->FixedWidth;
  if (fixedWidth) {
    // Set without a comparison, as SetTextFont itself leaves the text alone when the family is the
    // kept one.
    SetTextFont(platform::DefaultFontFixedWidth());
  } else if (TextFont().compare(modPrefs::view_font, Qt::CaseInsensitive) != 0) {
    SetTextFont(modPrefs::view_font);
  }
  if (TextSize() != modPrefs::view_fontSize) SetTextSize(modPrefs::view_fontSize);
  // Qt::AlignLeading has the same value as the Qt::AlignLeft that ShowLyrics keeps, so the early
  // return in SetTextAlignment works across both.
  SetTextAlignment(modPrefs::view_centering && !fixedWidth ? Qt::AlignHCenter : Qt::AlignLeading);
  SetTextColor(ViewColor());
}

double LyricsField::PointsForPixels(double pixels) const {
  // A point is 1/72 inch: at 96 dots per inch, 16 pixels are 12 points.
  return pixels * 72.0 / logicalDpiY();
}

double LyricsField::PixelsForPoints(double points) const {
  return points * logicalDpiY() / 72.0;
}
