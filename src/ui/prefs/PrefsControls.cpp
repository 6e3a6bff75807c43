/*
 * Implements three small widgets for the preferences window. In the tab panel the tab bar holds
 * the selection: clicks, shortcuts and code all change the bar, whose signal then switches the
 * page stack and raises Change. The stack is therefore never switched directly, and tab and page
 * indexes must stay equal. The insert button turns a chosen menu row into a stored index plus a
 * signal, and the canvas only paints a picture.
 */
#include "ui/prefs/PrefsControls.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>

#include "resources/BundleResources.h"

PrefsTabPanel::PrefsTabPanel(const QStringList& captions, QSize size, QWidget* parent) : QWidget(parent) {
  resize(size);
  bar = new QTabBar(this);
  bar->setObjectName(QStringLiteral("PrefsTabBar"));
  bar->setDrawBase(true);
  bar->setExpanding(false);
  bar->setUsesScrollButtons(false);
  for (const QString& caption : captions) bar->addTab(caption);
  stack = new QStackedWidget(this);
  stack->setFrameShape(QFrame::StyledPanel);
  for (qsizetype i = 0; i < captions.size(); ++i) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("PrefsTabPage%1").arg(i));
    stack->addWidget(page);
  }
  const int barHeight = bar->sizeHint().height();
  bar->setGeometry(0, 0, size.width(), barHeight);
  // The stack starts one pixel above the bar's lower edge so that the frames overlap. With a
  // height of 400 and a bar of 25 it starts at 24 and is 376 high, ending at 400.
  stack->setGeometry(0, barHeight - 1, size.width(), size.height() - barHeight + 1);
  // Every page takes the stack's area now, not only the one shown first.
  for (qsizetype i = 0; i < captions.size(); ++i) stack->widget(int(i))->setGeometry(stack->contentsRect());
  // Connected after the tabs are added, because adding the first one already selects it and would
  // raise Change.
  connect(bar, &QTabBar::currentChanged, this, [this](int index) {
    stack->setCurrentIndex(index);
    Q_EMIT Change();
  });
  // Ctrl+Tab goes to the next page and Ctrl+Shift+Tab to the one before, round, wherever the focus is in
  // the window.
  const auto step = [this](int by) { SetValue((Value() + by + Count()) % Count()); };
  const QKeySequence next(Qt::CTRL | Qt::Key_Tab);
  // Shift+Tab may arrive as Backtab or as Tab with Shift, so both forms are registered.
  const QKeySequence back[] = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)};
  connect(new QShortcut(next, this), &QShortcut::activated, this, [step] { step(1); });
  // Adding Count() before the remainder keeps the step back from going negative: with nine tabs,
  // page 0 gives (0 - 1 + 9) % 9 = 8.
  for (const QKeySequence& keys : back)
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [step] { step(-1); });
}

qint64 PrefsTabPanel::Value() const {
  return bar->currentIndex();
}

// Selecting the page already shown raises no Change, since the bar signals only a real change.
void PrefsTabPanel::SetValue(qint64 index) {
  if (index < 0 || index >= bar->count()) return;
  bar->setCurrentIndex(int(index));
}

QString PrefsTabPanel::Caption(qint64 index) const {
  return bar->tabText(int(index));
}

void PrefsTabPanel::SetCaption(qint64 index, const QString& caption) {
  bar->setTabText(int(index), caption);
}

QWidget* PrefsTabPanel::Page(qint64 index) const {
  return stack->widget(int(index));
}

qint64 PrefsTabPanel::Count() const {
  return bar->count();
}

// Selects first: hiding the tab that is current would make the bar move to another one and raise a
// further Change.
void PrefsTabPanel::ShowOnly(qint64 index) {
  SetValue(index);
  for (int i = 0; i < bar->count(); ++i) bar->setTabVisible(i, i == index);
}

bool PrefsTabPanel::IsTabShown(qint64 index) const {
  return bar->isTabVisible(int(index));
}

// Without focus of its own, a click leaves the keyboard focus where it was, and Return in a dialog
// does not press this button.
InsertMenuButton::InsertMenuButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  rows = new QMenu(this);
  setMenu(rows);
  setFocusPolicy(Qt::NoFocus);
  setAutoDefault(false);
}

// The index is the number of actions before adding, separators included: after two rows and a
// separator the next row gets 3.
void InsertMenuButton::AddRow(const QString& caption) {
  const qint64 index = rows->actions().size();
  QAction* row = rows->addAction(caption);
  connect(row, &QAction::triggered, this, [this, index] { Choose(index); });
}

void InsertMenuButton::AddSeparator() {
  rows->addSeparator();
}

// The value is set before the signal so that a handler can read MenuValue(). Choosing the same row
// again raises Action again.
void InsertMenuButton::Choose(qint64 index) {
  menuValue = index;
  Q_EMIT Action();
}

CautionIconCanvas::CautionIconCanvas(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setFocusPolicy(Qt::NoFocus);
}

// The target is 32 by 32 in widget coordinates; a pixmap of another size is scaled to it.
void CautionIconCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(QRect(0, 0, 32, 32), Caution32());
}
