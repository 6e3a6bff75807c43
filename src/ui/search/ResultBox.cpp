#include "ui/search/ResultBox.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/Appearance.h"
#include "platform/DefaultFonts.h"
#include "prefs/modPrefs.h"
#include "search/SearchEngine.h"
#include "ui/search/ResultListModel.h"
#include "util/DebugLog.h"
#include "util/modStr.h"

std::function<double()> ResultBox::Now = [] { return QDateTime::currentMSecsSinceEpoch() / 1000.0; };

namespace {

// The fill of a row that is not selected, also of the stripes below the last row.
QColor StripeFill(int row, bool dark) {
  return row % 2 == 0 ? QColor(QRgb(dark ? 0x1F1F24 : 0xF2F2F2)) : QColor(QRgb(dark ? 0x17171C : 0xFFFFFF));
}

// Draws a one-line text that fits `box` whole from a single layout, as drawText(box, flags, text) would
// draw it; false (nothing drawn) for a text too wide or tall, or one drawText would first rewrite (line
// breaks, tabs, other control characters, mnemonics). Eliding first and drawing after laid each cell's
// text out twice, and most cells fit.
bool DrawIfItFits(QPainter* g, const QRect& box, int flags, const QString& text) {
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u < 0xA0) || u == u'&' || u == 0x2028 || u == 0x2029) return false;
  }
  if (text.isEmpty()) return true;
  QTextLayout layout(text, g->font(), g->device());
  QTextOption option;
  option.setTextDirection(g->layoutDirection());
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  layout.setCacheEnabled(true);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(0x01000000);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  const qreal width = line.horizontalAdvance();
  const qreal height = line.height();
  if (width > box.width() || height > box.height()) return false;
  qreal x = 0, y = 0;
  if (flags & Qt::AlignHCenter)
    x = (box.width() - width) / 2;
  else if (flags & Qt::AlignRight)
    return false;
  if (flags & Qt::AlignVCenter)
    y = (box.height() - height) / 2;
  else if (flags & Qt::AlignBottom)
    y = box.height() - height;
  line.draw(g, QPointF(box.x() + x, box.y() + y));
  return true;
}

// Striped rows, the selection's colours by focus, and the rank circle under column 0's text.
class ResultCellDelegate : public QStyledItemDelegate {
 public:
  explicit ResultCellDelegate(ResultBox* list) : QStyledItemDelegate(list), list_(list) {}

  void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool dark = platform::IsDarkAppearance();
    const bool selected = option.state & QStyle::State_Selected;
    const bool focused = list_->isActiveWindow() && list_->hasFocus();
    QColor fill, circle, line;
    if (selected && focused) {
      fill = QColor(QRgb(dark ? 0x1F6EFA : 0x206EFA)), circle = QColor(QRgb(dark ? 0x5996FA : 0x5A98FD));
    } else if (selected) {
      fill = QColor(QRgb(dark ? 0x3E3E40 : 0xD4D4D4)), circle = QColor(QRgb(dark ? 0x727174 : 0xC9C9CC));
    } else {
      fill = StripeFill(index.row(), dark);
      circle = QColor(QRgb(dark ? 0x58575C : 0xD4D4D6));
    }
    line = QColor(QRgb(dark ? 0x1F1F24 : 0xF2F2F2));
    const QRect r = option.rect;
    g->save();
    if (selected) {
      g->setPen(line);
      g->drawLine(r.left(), r.bottom(), r.right() + 1, r.bottom());
    }
    g->fillRect(QRect(r.left(), r.top(), r.width(), r.height() - 1), fill);
    if (index.column() == 0) {
      const int d = r.width() - 6;
      const double o = std::max(0.0, (r.width() - d - 1) * 0.5);
      g->setRenderHint(QPainter::Antialiasing);
      g->setPen(Qt::NoPen);
      g->setBrush(circle);
      if (d > 0) g->drawEllipse(QRectF(r.left() + o, r.top() + o, d, d));
    }
    g->restore();
    QStyleOptionViewItem text = option;
    initStyleOption(&text, index);
    text.backgroundBrush = Qt::NoBrush;
    text.state &= ~QStyle::State_Selected;
    text.state &= ~QStyle::State_HasFocus;
    if (selected && focused) text.palette.setColor(QPalette::Text, Qt::white);
    g->save();
    g->setPen(text.palette.color(QPalette::Text));
    g->setFont(text.font);
    const QRect box = r.adjusted(2, 0, -2, 0);
    const int flags = int(text.displayAlignment) | Qt::TextSingleLine;
    if (!DrawIfItFits(g, box, flags, text.text)) {
      const QString shown = text.fontMetrics.elidedText(text.text, Qt::ElideRight, r.width() - 4);
      g->drawText(box, flags, shown);
    }
    g->restore();
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), ResultBox::kRowHeight);
  }

 private:
  ResultBox* list_;
};

// Sizes its labels in its own font. The base header measures them in bold, which loads the bold faces
// of the fonts at start-up only for this; the columns' widths are the list's own, and the faces of one
// family share their line height, so the header's height is the same.
class ResultHeader : public QHeaderView {
 public:
  explicit ResultHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // As the tree view's own header.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }

 protected:
  QSize sectionSizeFromContents(int logicalIndex) const override {
    ensurePolished();
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.section = logicalIndex;
    option.fontMetrics = fontMetrics();
    option.text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
    if (isSortIndicatorShown()) option.sortIndicator = QStyleOptionHeader::SortDown;
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), this);
  }
};

}  // namespace

ResultBox::ResultBox(QWidget* parent) : QTreeView(parent), rows_(new ResultListModel(this)) {
  setHeader(new ResultHeader(this));
  setModel(rows_);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAttribute(Qt::WA_MacShowFocusRect, false);
  setTextElideMode(Qt::ElideRight);
  setItemDelegate(new ResultCellDelegate(this));
  setMouseTracking(true);
  QFont f(platform::DefaultFontModern());
  f.setPixelSize(11);
  setFont(f);
  header()->setStretchLastSection(false);
  header()->setMinimumSectionSize(0);
  header()->setSectionsMovable(false);
  header()->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list sorts by the pressed heading itself (not through the view's sorting, which would flip the
  // rank column's direction at every second press).
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(true);
  connect(header(), &QHeaderView::sortIndicatorChanged, this, &ResultBox::SortColumn);
  connect(header(), &QHeaderView::customContextMenuRequested, this,
          [this](const QPoint& at) { Q_EMIT HeaderContextualClick(header()->mapToGlobal(at)); });
  SetColumnWidths(DefaultWidths());
  SetColumnVisible(0, true);
}

ResultBox::~ResultBox() = default;

QString ResultBox::GetVisibleRank(qint64 rank) {
  return ResultListModel::RankText(rank);
}

bool ResultBox::Passes(const LyricsSearchResult& hit) const {
  if (hit.Rank <= rankFilter_) return false;
  if (sentenceFilter_.isEmpty()) return true;
  const QChar sep(1);
  const QString text =
      hit.Title + sep + hit.Artist + sep + hit.Writer + sep + hit.Composer + sep + hit.LyricsSummary + sep + hit.TV;
  return modStr::Contains(text, sentenceFilter_);
}

void ResultBox::AddResultsToView(const QList<LyricsSearchResultRef>& hits) {
  const auto passes = [this](const LyricsSearchResultRef& hit) { return Passes(*hit); };
  if (std::all_of(hits.begin(), hits.end(), passes)) {
    CountVisibleResults += hits.size();
    rows_->Append(hits);
    return;
  }
  QList<LyricsSearchResultRef> shown;
  std::copy_if(hits.begin(), hits.end(), std::back_inserter(shown), passes);
  CountVisibleResults += shown.size();
  rows_->Append(shown);
}

void ResultBox::SortColumn(int column, Qt::SortOrder order) {
  // Rank texts ascending put the best hits first; the rank column is never turned the other way.
  if (column == kRank && order != Qt::AscendingOrder) {
    header()->setSortIndicator(kRank, Qt::AscendingOrder);
    return;
  }
  rows_->sort(column, order);
}

QList<LyricsSearchResultRef> ResultBox::ShownHits() const {
  QList<LyricsSearchResultRef> shown;
  for (const LyricsSearchResultRef& hit : results_)
    if (Passes(*hit)) shown << hit;
  return shown;
}

std::shared_ptr<void> ResultBox::ResetView() {
  std::shared_ptr<void> rows = rows_->Clear();
  CountVisibleResults = 0;
  lastAddedRow_ = -1;
  return rows;
}

void ResultBox::AddRow() {
  // A row with no hit behind it: the next rebuild of the rows from the hits drops it.
  lastAddedRow_ = rows_->AppendBlank();
}

void ResultBox::SetCell(qint64 row, qint64 column, const QString& text) {
  rows_->SetStoredCell(int(row), int(column), text);
}

void ResultBox::AddResult(const LyricsSearchResultRef& result, bool quiet) {
  if (!result) return;
  AddResults({result});
  if (!quiet) Q_EMIT CounterChanged();
}

void ResultBox::AddResults(const QList<LyricsSearchResultRef>& page) {
  QList<LyricsSearchResultRef> hits;
  if (page.contains(LyricsSearchResultRef()))
    std::copy_if(page.begin(), page.end(), std::back_inserter(hits),
                 [](const LyricsSearchResultRef& hit) { return hit; });
  else
    hits = page;
  // A page of many hits is kept in room of its size.
  const qsizetype needed = results_.size() + hits.size();
  if (needed > results_.capacity()) results_.reserve(std::max(needed, 2 * results_.capacity()));
  results_.append(hits);
  CountAllResults += hits.size();
  AddResultsToView(hits);
}

std::shared_ptr<void> ResultBox::Reset() {
  auto held = std::make_shared<std::pair<QList<LyricsSearchResultRef>, std::shared_ptr<void>>>(
      std::exchange(results_, {}), nullptr);
  CountAllResults = 0;
  held->second = ResetView();
  Q_EMIT CounterChanged();
  return held;
}

void ResultBox::ReapplyFilter() {
  ResetView();
  AddResultsToView(results_);
  Q_EMIT CounterChanged();
}

bool ResultBox::SetRankFilter(qint64 rank) {
  if (rank == rankFilter_) return false;
  rankFilter_ = rank;
  sentenceFilter_.clear();
  ReapplyFilter();
  return true;
}

bool ResultBox::SetSentenceFilter(const QString& text) {
  if (text.compare(sentenceFilter_, Qt::CaseInsensitive) == 0) return false;
  sentenceFilter_ = text;
  rankFilter_ = -1;
  ReapplyFilter();
  return true;
}

qint64 ResultBox::RowCount() const {
  return rows_->rowCount();
}

QString ResultBox::Cell(qint64 row, qint64 column) const {
  if (row < 0 || row >= RowCount()) return {};
  return rows_->Cell(int(row), int(column));
}

bool ResultBox::Selected(qint64 row) const {
  if (row < 0 || row >= RowCount()) return false;
  return selectionModel()->isRowSelected(int(row), QModelIndex());
}

void ResultBox::SetSelected(qint64 row, bool selected) {
  if (row < 0 || row >= RowCount()) return;
  selectionModel()->select(
      rows_->index(int(row), 0),
      (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

qint64 ResultBox::SelCount() const {
  return selectionModel()->selectedRows().size();
}

qint64 ResultBox::ListIndex() const {
  for (qint64 row = 0; row < RowCount(); ++row)
    if (Selected(row)) return row;
  return -1;
}

void ResultBox::RemoveSelectedRows() {
  for (qint64 row = RowCount() - 1; row >= 0; --row)
    if (Selected(row)) rows_->removeRows(int(row), 1);
}

// ---- columns ----

void ResultBox::ReloadPrefs() {
  if (modPrefs::system_resultListColumnWidths.isEmpty()) modPrefs::system_resultListColumnWidths = DefaultWidths();
  if (!SetColumnWidths(modPrefs::system_resultListColumnWidths))
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("Illegal column format; restoring defaults"));
  // Every column back at its width; one of width 0 (as in the defaults) does not show and counts as hidden.
  SetColumnVisible(kRank, true);
  for (int c = 1; c < kColumnCount; ++c) {
    if (!header()->isSectionHidden(c)) continue;
    header()->setSectionHidden(c, false);
    header()->resizeSection(c, lastWidth_[c]);
    header()->setSectionResizeMode(c, QHeaderView::Interactive);
  }
  if (modPrefs::search_results_hidden_columns.isEmpty()) return;
  for (const QString& piece : modPrefs::search_results_hidden_columns.split(QLatin1Char(','))) {
    // The number at the start of the piece; none reads as 0.
    qint64 n = 0;
    const QString t = piece.trimmed();
    qint64 i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative) ++i;
    while (i < t.size() && t[i].isDigit() && n < 1000) n = n * 10 + t[i++].digitValue();
    if (negative) n = -n;
    if (n >= 0 && n < kColumnCount) SetColumnVisible(n, false);
  }
}

QString ResultBox::ColumnWidths() const {
  // A hidden column keeps the width it had, so that it comes back at that width.
  QStringList widths;
  for (int i = 0; i < kColumnCount; ++i)
    widths << QString::number(IsColumnVisible(i) || i == kRank ? ColumnWidth(i) : lastWidth_[i]);
  return widths.join(QLatin1Char(','));
}

bool ResultBox::SetColumnWidths(const QString& text) {
  const QStringList pieces = text.split(QLatin1Char(','));
  if (pieces.size() > kColumnCount) return false;
  QList<int> widths;
  QList<bool> shares;
  int total = viewport()->width() > 100 ? viewport()->width() : width();
  // Shares are of the width beside the vertical scroll bar, which takes room here once the rows fill the
  // list: the columns given as shares then still fit, with no horizontal bar over their ends.
  if (!verticalScrollBar()->isVisible())
    total -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
  total = std::max(1, total);
  for (const QString& raw : pieces) {
    QString piece = raw.trimmed();
    const bool percent = piece.endsWith(QLatin1Char('%'));
    if (percent) piece.chop(1);
    bool ok = false;
    const double value = piece.toDouble(&ok);
    if (!ok || value < 0 || value > 100000) return false;
    widths << int(percent ? total * value / 100.0 : value);
    shares << percent;
  }
  FitSourceColumn(widths, shares);
  for (int i = 0; i < widths.size(); ++i) {
    if (i == kRank) continue;  // fixed at 21 while shown
    lastWidth_[i] = widths[i];
    if (!header()->isSectionHidden(i)) header()->resizeSection(i, widths[i]);
  }
  return true;
}

void ResultBox::FitSourceColumn(QList<int>& widths, const QList<bool>& shares) const {
  // A source column given as a share of the list shows the longest engine's name whole: at the list's
  // design width the defaults' share cut "Lyrics Search Engine" short. What it needs more is taken from
  // the other shares in proportion, from at most half of their width; widths in pixels stay as set.
  if (widths.size() <= kSource || !shares[kSource] || widths[kSource] <= 0) return;
  const QFontMetricsF metrics(font());
  qreal widest = 0;
  for (const SearchEngine* engine : SearchEngine::All())
    widest = std::max(widest, metrics.horizontalAdvance(engine->Name()));
  // The cell keeps two pixels of room on either side of its text.
  const int missing = int(std::ceil(widest)) + 4 - widths[kSource];
  int room = 0;
  for (int i = 0; i < widths.size(); ++i)
    if (i != kSource && shares[i]) room += widths[i];
  if (missing <= 0 || room <= 0) return;
  const int take = std::min(missing, room / 2);
  int taken = 0;
  for (int i = 0; i < widths.size(); ++i) {
    if (i == kSource || !shares[i]) continue;
    const int cut = std::min(take - taken, int((qint64(widths[i]) * take + room - 1) / room));
    widths[i] -= cut;
    taken += cut;
  }
  widths[kSource] += taken;
}

qint64 ResultBox::ColumnWidth(qint64 column) const {
  if (!IsColumnVisible(column)) return 0;
  return header()->sectionSize(int(column));
}

QString ResultBox::GetHiddenColumns() const {
  QStringList hidden;
  for (qint64 i = 0; i < kColumnCount; ++i)
    if (!IsColumnVisible(i)) hidden << QString::number(i);
  return hidden.join(QLatin1Char(','));
}

bool ResultBox::IsColumnVisible(qint64 column) const {
  // A column of no width shows nothing: it counts as hidden, so the heading menu does not tick it.
  return column >= 0 && column < kColumnCount && !header()->isSectionHidden(int(column)) &&
         header()->sectionSize(int(column)) > 0;
}

void ResultBox::SetColumnVisible(qint64 column, bool show) {
  if (column < 0 || column >= kColumnCount) return;
  const int c = int(column);
  if (show && column == kRank) {
    header()->setSectionHidden(0, false);
    header()->resizeSection(0, 21);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
  } else if (show) {
    if (IsColumnVisible(column)) return;
    header()->setSectionHidden(c, false);
    header()->resizeSection(c, lastWidth_[c] > 0 ? lastWidth_[c] : 100);
    header()->setSectionResizeMode(c, QHeaderView::Interactive);
  } else {
    if (IsColumnVisible(column) && column != kRank) lastWidth_[c] = header()->sectionSize(c);
    header()->setSectionHidden(c, true);
  }
  viewport()->update();
}

void ResultBox::SetAllColumnsVisible() {
  for (qint64 i = 0; i < kColumnCount; ++i) SetColumnVisible(i, true);
}

bool ResultBox::IsHeaderFromXY(qint64 x, qint64 y) const {
  Q_UNUSED(x);
  // The heading row sits above the viewport; on a list without rows the first row's height counts.
  if (RowCount() == 0) return y < kRowHeight;
  return y >= 0 && y < header()->height();
}

void ResultBox::SetToolTipsEnabled(bool on) {
  rows_->SetToolTipsEnabled(on);
}

// ---- events ----

void ResultBox::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete: RemoveSelectedRows(); return;
    case Qt::Key_Return: Q_EMIT ReturnPressed(); return;
    default: break;
  }
  // A line feed typed as Ctrl+J counts as Return.
  if (e->text() == QStringLiteral("\n")) {
    Q_EMIT ReturnPressed();
    return;
  }
  QTreeView::keyPressEvent(e);
}

void ResultBox::mouseDoubleClickEvent(QMouseEvent* e) {
  QTreeView::mouseDoubleClickEvent(e);
  const double now = Now();
  if (now - lastDoubleClick_ > 1.0) {
    lastDoubleClick_ = now;
    Q_EMIT DoubleClick();
  }
}

void ResultBox::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::RightButton) {
    // A contextual click on one of several selected rows acts on all of them.
    contextualSelection_.clear();
    const QModelIndex at = indexAt(e->pos());
    if (at.isValid() && Selected(at.row()))
      for (qint64 row = 0; row < RowCount(); ++row)
        if (Selected(row)) contextualSelection_ << row;
  }
  QTreeView::mousePressEvent(e);
}

void ResultBox::contextMenuEvent(QContextMenuEvent* e) {
  for (qint64 row : std::as_const(contextualSelection_)) SetSelected(row, true);
  QMenu menu(this);
  Q_EMIT ConstructContextualMenu(&menu);
  if (menu.actions().isEmpty()) return;
  if (QAction* chosen = menu.exec(e->globalPos())) Q_EMIT ContextualMenuAction(chosen);
}

void ResultBox::paintEvent(QPaintEvent* e) {
  QTreeView::paintEvent(e);
  // The area below the last row is striped on as if rows went on, without rank circles; each stripe
  // leaves its bottom pixel line to the list's own background, as a row does.
  const bool dark = platform::IsDarkAppearance();
  const int rows = int(RowCount());
  int top = rows == 0 ? 0 : visualRect(rows_->index(rows - 1, 0)).bottom() + 1;
  if (top >= viewport()->height()) return;
  QPainter g(viewport());
  for (int row = rows; top < viewport()->height(); ++row, top += kRowHeight)
    g.fillRect(QRect(0, top, viewport()->width(), kRowHeight - 1), StripeFill(row, dark));
}

void ResultBox::updateGeometries() {
  // Each layout of the rows lays the scroll area out again, and Qt then puts both scroll bars' frames
  // on top of the stack anew; a frame moved in the stack is redrawn, so with both bars shown they were
  // both drawn again at every layout, changed or not (the vertical one's shading is costly to draw). A
  // frame whose place and visibility stay is kept from that redraw; a bar whose range or position
  // changes still redraws itself, and a frame that moves, resizes, shows or hides is drawn as before.
  struct Frame {
    QWidget* widget;
    QRect place;
    bool shown;
    bool wasQuiet;
  };
  QList<Frame> frames;
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    QWidget* frame = bar ? bar->parentWidget() : nullptr;
    if (!frame || frame == this || frame == viewport()) continue;
    frames.append({frame, frame->geometry(), frame->isVisible(), frame->testAttribute(Qt::WA_UpdatesDisabled)});
    frame->setAttribute(Qt::WA_UpdatesDisabled, true);
  }
  QTreeView::updateGeometries();
  for (const Frame& f : std::as_const(frames)) {
    f.widget->setAttribute(Qt::WA_UpdatesDisabled, f.wasQuiet);
    if (f.widget->geometry() != f.place || f.widget->isVisible() != f.shown) {
      update(f.place);
      f.widget->update();
    }
  }
}

void ResultBox::focusInEvent(QFocusEvent* e) {
  // Come to by the keyboard (Tab, Shift+Tab, Down from a keyword field) with nothing chosen, the list
  // chooses its first row: the focus shows, and Return downloads it.
  const bool byKeys = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason;
  if (byKeys && RowCount() > 0 && SelCount() == 0) {
    const QModelIndex first = rows_->index(0, 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(first);
  }
  QTreeView::focusInEvent(e);
  viewport()->update();
}

void ResultBox::focusOutEvent(QFocusEvent* e) {
  QTreeView::focusOutEvent(e);
  viewport()->update();
}
