/*
 * Passes what is typed on to the search window: each change of the field sets the result list's
 * sentence filter and moves the filter box to entry 6. Esc, caught by the event filter, and the
 * close button both end in closeEvent, which takes the two settings back. The search window is
 * looked up anew each time, as it may not exist.
 */
#include "ui/search/winIncrementalSearch.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "controls/ControlLocks.h"
#include "platform/DefaultFonts.h"
#include "ui/search/ResultBox.h"
#include "ui/search/winSearch.h"

QPointer<winIncrementalSearch> winIncrementalSearch::instance_;

namespace {

// The rounded outline around the field; only the border is drawn.
class Outline : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QColor(0xBE, 0xBE, 0xBE));
    g.setBrush(Qt::NoBrush);
    // The line is centred on its path, so moving the path in by half a point keeps the whole line
    // inside the widget.
    g.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
};

}  // namespace

winIncrementalSearch* winIncrementalSearch::instance() {
  // The search window is the parent, so this call creates that window too if there is none yet.
  if (!instance_) instance_ = new winIncrementalSearch(winSearch::instance());
  return instance_;
}

winIncrementalSearch* winIncrementalSearch::existing() {
  return instance_;
}

winIncrementalSearch::winIncrementalSearch(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint) {
  // Deleting the window clears the QPointer instance_, so the next call of instance() builds a new
  // window with an empty field.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("フィルタ"));
  setMinimumSize(64, 20);
  setMaximumSize(32000, 20);
  resize(300, 20);
  auto* locks = new ControlLocks(this, QSize(300, 20));
  const Qt::Edges all = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;
  outline_ = new Outline(this);
  outline_->setObjectName(QStringLiteral("RoundRectangle1"));
  // The outline sits a point lower, its bottom on the window's bottom edge.
  locks->Add(outline_, QRect(0, 1, 300, 19), all);
  field_ = new QLineEdit(outline_);
  field_->setObjectName(QStringLiteral("KeywordField"));
  field_->setFrame(false);
  field_->setAttribute(Qt::WA_MacShowFocusRect, false);
  field_->setStyleSheet(QStringLiteral("background: transparent; color: #000000;"));
  QFont f(platform::DefaultFont());
  f.setPixelSize(10);
  field_->setFont(f);
  auto* fieldLocks = new ControlLocks(outline_, QSize(300, 19));
  // Leaves equal room at both sides: 11 + 278 + 11 = 300.
  fieldLocks->Add(field_, QRect(11, 3, 278, 12), all);
  field_->installEventFilter(this);
  connect(field_, &QLineEdit::textChanged, this, &winIncrementalSearch::KeywordField_TextChange);
}

void winIncrementalSearch::KeywordField_TextChange() {
  winSearch* search = winSearch::existing();
  if (!search) return;
  const QString text = field_->text();
  search->SearchResultsList()->SetSentenceFilter(text);
  // Emptying the field clears the filter text but leaves the filter box at its entry; only closing
  // moves it back.
  if (!text.isEmpty() && search->FilterSelect()->currentIndex() != 6) search->FilterSelect()->setCurrentIndex(6);
}

bool winIncrementalSearch::eventFilter(QObject* watched, QEvent* e) {
  if (watched == field_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
    close();
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

void winIncrementalSearch::closeEvent(QCloseEvent* e) {
  e->accept();
  // At shut-down the search window may be gone already; it is never created anew from here.
  if (winSearch* search = winSearch::existing()) {
    // Goes back to entry 0 only from entry 6, so another filter chosen in the meantime stays.
    if (search->FilterSelect()->currentIndex() == 6) search->FilterSelect()->setCurrentIndex(0);
    search->SearchResultsList()->SetSentenceFilter(QString());
  }
}
