#include "controls/LyricsField.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Appearance.h"
#include "prefs/modPrefs.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

LyricsField::LyricsField(QWidget* parent) : QVTextArea(parent), LyricsData(std::make_shared<Lyrics>()) {
  // Anything else put in the view ends the cut rendering.
  connect(this, &QTextEdit::textChanged, this, [this] {
    if (cut_ && toPlainText() != shownText_) ForgetWhole();
  });
}

QString LyricsField::Shortened(const QString& text) {
  if (text.size() <= kShownCharacters) return text;
  qsizetype end = kShownCharacters;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end) + modStr::NL + modStr::NL +
         QStringLiteral("…（長すぎるため、ここから先は表示していません。全 ") + QString::number(text.size()) +
         QStringLiteral(" 文字をコピー、保存、適用に使います）");
}

void LyricsField::RememberWhole(const QString& whole) {
  if (whole.size() <= kShownCharacters) return;
  cut_ = true;
  wholeText_ = whole;
  shownText_ = toPlainText();
  readOnlyBeforeCut_ = isReadOnly();
  setReadOnly(true);
}

void LyricsField::ForgetWhole() {
  if (!cut_) return;
  cut_ = false;
  wholeText_.clear();
  shownText_.clear();
  setReadOnly(readOnlyBeforeCut_);
}

void LyricsField::ShowPlainText(const QString& text) {
  ForgetWhole();
  setPlainText(Shortened(text));
  RememberWhole(text);
}

QString LyricsField::GetLyrics() {
  const QString body = LyricsData->LyricsText;
  if (!ReplacementRunner) return body;
  try {
    return ReplacementRunner->Apply(body);
  } catch (const modStr::RegExPatternError& e) {
    ReplacementRuleRunner::ReportFailure(e.message);
  }
  return body;
}

QString LyricsField::GetText() const {
  QString text = cut_ ? wholeText_ : toPlainText();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  if (modStr::NL != QLatin1String("\n")) text.replace(QLatin1Char('\n'), modStr::NL);
  return text;
}

void LyricsField::ShowLyrics() {
  const Lyrics& data = *LyricsData;
  if (!data.Ready) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("ShowLyrics: data is not ready"));
    return;
  }
  const QString& nl = modStr::NL;
  const QString whole = data.Title + nl + nl + data.Credit + nl + nl + GetLyrics();
  ForgetWhole();

  QTextCharFormat run;
  if (!modPrefs::view_font.isEmpty()) run.setFontFamilies(QStringList{modPrefs::view_font});
  if (modPrefs::view_fontSize > 0) run.setFontPointSize(PointsForPixels(double(modPrefs::view_fontSize)));
  run.setForeground(modPrefs::GetViewFontColor(platform::IsDarkAppearance()));

  // Nothing of the previous rendering stays: neither its text nor any of its formats.
  clear();
  QTextCursor c(document());
  c.setCharFormat(run);
  c.insertText(Shortened(whole), run);
  titleLength = qMin(data.Title.size(), kShownCharacters);
  MergeTitle(titleLength, float(double(modPrefs::view_fontSize) * kTitleScale));

  QTextBlockFormat paragraph;
  paragraph.setAlignment(modPrefs::view_centering && !data.FixedWidth ? Qt::AlignHCenter : Qt::AlignLeft);
  paragraph.setLineHeight(kLineSpacing * 100, QTextBlockFormat::ProportionalHeight);
  c.select(QTextCursor::Document);
  c.mergeBlockFormat(paragraph);
  RememberWhole(whole);

  Q_EMIT LyricsShown();
}

void LyricsField::MergeTitle(qint64 length, double pixels) {
  if (length <= 0) return;
  QTextCursor c(document());
  c.setPosition(0);
  c.setPosition(qMin(int(length), document()->characterCount() - 1), QTextCursor::KeepAnchor);
  QTextCharFormat title;
  title.setFontWeight(QFont::Bold);
  if (pixels > 0) title.setFontPointSize(PointsForPixels(pixels));
  c.mergeCharFormat(title);
}

void LyricsField::MergeAll(const QTextCharFormat& format) {
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  c.mergeCharFormat(format);
  // What is typed later takes the same format.
  mergeCurrentCharFormat(format);
}

void LyricsField::SetTextFont(const QString& family) {
  QFont f = font();
  f.setFamily(family);
  setFont(f);
  QTextCharFormat format;
  format.setFontFamilies(QStringList{family});
  MergeAll(format);
}

void LyricsField::SetTextSize(qint64 pixels) {
  textSize = pixels;
  if (pixels <= 0) return;
  QFont f = font();
  f.setPixelSize(int(pixels));
  setFont(f);
  QTextCharFormat format;
  format.setFontPointSize(PointsForPixels(double(pixels)));
  MergeAll(format);
  // The title keeps its larger size.
  MergeTitle(titleLength, float(double(pixels) * kTitleScale));
}

void LyricsField::SetTextAlignment(Qt::Alignment alignment) {
  QTextCursor c(document());
  c.select(QTextCursor::Document);
  QTextBlockFormat paragraph;
  paragraph.setAlignment(alignment);
  c.mergeBlockFormat(paragraph);
}

void LyricsField::SetTextColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Text, color);
  setPalette(p);
  QTextCharFormat format;
  format.setForeground(color);
  MergeAll(format);
}

double LyricsField::PointsForPixels(double pixels) const {
  return pixels * 72.0 / logicalDpiY();
}

double LyricsField::PixelsForPoints(double points) const {
  return points * logicalDpiY() / 72.0;
}
