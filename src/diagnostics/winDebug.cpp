// The debug window's frame, its seventeen controls and its Console page: the log list, its options
// and the copy and clear commands, and the banner every new window begins with.
//
// Controls of the two pages stand on the window itself, in window coordinates as the layout gives
// them; the tab panel only chooses which page's controls are shown.

#include "diagnostics/winDebug.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

#include "controls/ControlLocks.h"
#include "controls/QVTextField.h"
#include "platform/DefaultFonts.h"
#include "util/DebugLog.h"
#include "util/IOException.h"
#include "util/NilObjectException.h"
#include "util/modStr.h"
#include "util/modVersion.h"

// Becomes null by itself when the window is deleted, so a closed window is never handed out by
// instance().
QPointer<winDebug> winDebug::instance_;
QString winDebug::DumpFolderOverride;
// The limit AppendRow trims to; it is a variable, so it can be changed while the program runs.
qint64 winDebug::LogCapBytes = DebugLogPolicy::kCapBytes;

namespace {

constexpr QSize kDesignSize(600, 300);
constexpr int kFontPixels = 10;
const QString kRule(64, QLatin1Char('-'));

constexpr Qt::Edges kTopLeft = Qt::LeftEdge | Qt::TopEdge;
constexpr Qt::Edges kBottomLeft = Qt::LeftEdge | Qt::BottomEdge;
constexpr Qt::Edges kBottomRight = Qt::RightEdge | Qt::BottomEdge;
constexpr Qt::Edges kAllEdges = Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge | Qt::BottomEdge;

}  // namespace

// Returns the one debug window, building and showing it when there is none. The constructor stores
// itself in instance_, which is why the result of new is not kept here. Use existing() to ask
// without opening a window.
winDebug* winDebug::instance() {
  if (!instance_) new winDebug();
  return instance_;
}

winDebug* winDebug::existing() {
  return instance_;
}

void winDebug::InstallAsLogSink() {
  // The window is looked up for each message rather than captured, so the sink outlives any one
  // window: a message that arrives after the window was closed opens a new one.
  DebugLog::WindowSink = [](const QString& kind, const QString& message) { instance()->AddMessage(kind, message); };
}

winDebug::winDebug() : QWidget(nullptr) {
  // Closing deletes the window together with its log rows; the next one starts with a fresh
  // banner.
  setAttribute(Qt::WA_DeleteOnClose);
  // Calls made while the window opens reach this instance; a failed build leaves no window behind.
  instance_ = this;
  try {
    Layout();
    CreateControls();
  } catch (...) {
    instance_.clear();
    deleteLater();
    throw;
  }
  // Visible from its creation: shown before its Open handler writes the banner.
  show();
  // The value event() compares against. It is taken before the banner so that only later changes
  // are reported.
  lastScaleFactor_ = devicePixelRatioF();
  Event_Open();
}

void winDebug::Layout() {
  resize(kDesignSize);
  setMinimumSize(64, 64);
  setMaximumSize(32000, 32000);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
  setWindowTitle(QStringLiteral("Debug \u2212 Quavero"));
  setAutoFillBackground(false);
}

void winDebug::CreateControls() {
  _CreateControls0();
}

// Creates every control as a direct child of the window and registers it under the name its
// accessor looks up. Each control goes through place, which also hands it to locks_ and, for a
// page number above 0, to pages_. A new control needs the same name here and in its accessor, and
// a place in the keyboard order below.
void winDebug::_CreateControls0() {
  // The rectangles below are measured in a window of this design size. LogBox, for example, ends
  // at 167 + 413 = 580 across and 48 + 232 = 280 down, which leaves a margin of 20 on both sides
  // of the 600 by 300 window.
  locks_ = new ControlLocks(this, kDesignSize);
  QFont font(platform::DefaultFont());
  font.setPixelSize(kFontPixels);

  // Created, registered by name, given the font and its place, in design order; a control created
  // later lies above one created earlier.
  const auto place = [&](QWidget* control, const char* name, QRect rect, Qt::Edges locked, int page) {
    control->setObjectName(QString::fromLatin1(name));
    control->setFont(font);
    locks_->Add(control, rect, locked);
    // Pages count from 1; page 0 marks a control that belongs to no page and stays visible, as the
    // tab panel does.
    if (page > 0) pages_.Add(control, page);
    return control;
  };
  const auto button = [&](const char* name, const char* caption, QRect rect, Qt::Edges locked, int page,
                          void (winDebug::*handler)(QPushButton*)) {
    auto* b = new QPushButton(QString::fromLatin1(caption), this);
    place(b, name, rect, locked, page);
    b->setAutoDefault(false);
    b->setDefault(false);
    // The button passes itself to its handler. With the window as context object, the connection
    // ends when the window is destroyed.
    connect(b, &QPushButton::clicked, this, [this, b, handler] { (this->*handler)(b); });
    return b;
  };
  const auto checkBox = [&](const char* name, const char* caption, int top, bool on) {
    auto* c = new QCheckBox(QString::fromLatin1(caption), this);
    place(c, name, QRect(31, top, 114, 16), kTopLeft, 1);
    c->setChecked(on);
    return c;
  };

  // Created first so that it lies beneath the page controls, which are its siblings and would
  // otherwise be covered by it.
  auto* tabs = new QTabWidget(this);
  place(tabs, "TabPanel1", QRect(20, 14, 560, 266), kAllEdges, 0);
  tabs->setDocumentMode(true);
  // The two tab pages stay empty. They only supply the tabs, and pages_ shows or hides the real
  // controls as the current tab changes.
  tabs->addTab(new QWidget(tabs), QStringLiteral("Console"));
  tabs->addTab(new QWidget(tabs), QStringLiteral("Tools"));
  tabs->setCurrentIndex(0);

  auto* activate = checkBox("ActivateOnUpdate", "Auto Activate", 48, true);
  auto* hide = checkBox("HideCheckpoints", "No Checkpoints", 76, false);
  auto* lock = checkBox("ScrollLock", "Lock Scroll", 104, false);
  auto* clear = button("ClearBtn", "Clear", QRect(31, 253, 124, 18), kBottomLeft, 1, &winDebug::ClearBtn_Action);

  auto* log = new QListWidget(this);
  place(log, "LogBox", QRect(167, 48, 413, 232), kAllEdges, 1);
  log->setSelectionMode(QAbstractItemView::SingleSelection);
  log->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  log->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the list measure one row and use that size for all, which keeps a long log quick to lay
  // out.
  log->setUniformItemSizes(true);

  auto* crash = button("CrashBtn", "Exception Test", QRect(39, 61, 125, 18), kTopLeft, 2, &winDebug::CrashBtn_Action);
  auto* addRows =
      button("AddResultBtn", "Add Result Rows", QRect(39, 88, 125, 18), kTopLeft, 2, &winDebug::AddResultBtn_Action);
  auto* update = button("CheckUpdateBtn", "Check for Updates", QRect(39, 115, 125, 18), kTopLeft, 2,
                        &winDebug::CheckUpdateBtn_Action);
  auto* flush =
      button("FlushDNSCache", "Flush DNS Cache", QRect(39, 142, 125, 18), kTopLeft, 2, &winDebug::FlushDNSCache_Action);
  auto* status = new QVTextField(this);
  place(status, "DebugStatusChange", QRect(39, 241, 382, 22), Qt::LeftEdge | Qt::RightEdge | Qt::BottomEdge, 2);
  auto* changeStatus = button("ChangeStatusBtn", "Change Status", QRect(443, 241, 125, 18), kBottomRight, 2,
                              &winDebug::ChangeStatusBtn_Action);
  auto* copyAll =
      button("CopyAllBtn", "Copy All", QRect(31, 226, 124, 18), kBottomLeft, 1, &winDebug::CopyAllBtn_Action);
  auto* copy = button("CopyBtn", "Copy", QRect(31, 199, 124, 18), kBottomLeft, 1, &winDebug::CopyBtn_Action);
  auto* address = new QLineEdit(this);
  place(address, "DebugZVURL", QRect(39, 213, 382, 22), Qt::LeftEdge | Qt::TopEdge | Qt::RightEdge, 2);
  // Locked to the bottom: it moves down from its field's row when the window grows taller.
  auto* setAddress =
      button("SetZVURL", "Set ZVURL", QRect(443, 213, 125, 18), kBottomRight, 2, &winDebug::SetZVURL_Action);
  auto* reauth = button("TriggerQVWReauth", "Trigger QVW Reauth", QRect(40, 172, 125, 18), kTopLeft, 2,
                        &winDebug::TriggerQVWReauth_Action);

  // Keyboard order: the tab panel, then each page in its own order.
  const QList<QWidget*> order = {tabs,    activate, hide,  lock,   clear,        log,     copyAll,    copy,  crash,
                                 addRows, update,   flush, status, changeStatus, address, setAddress, reauth};
  // Each call links one control to the next, so the calls must run from front to back: 17 controls
  // make 16 links.
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  // Comes last because Follow at once shows the controls of the current page and hides the rest. A
  // control added after it would keep its own visibility until the tab next changes.
  pages_.Follow(tabs);
}

// Finds a control by name and class among the window's direct children, leaving out the inner
// widgets of the tab panel. A wrong name or a wrong class throws instead of giving null, so
// callers use the result unchecked. The accessors below search anew on each call and keep no
// pointers.
template <typename T>
T* winDebug::Control(const char* name) const {
  T* control = findChild<T*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
  if (!control) throw NilObjectException(QStringLiteral("winDebug has no control ") + QString::fromLatin1(name));
  return control;
}

QTabWidget* winDebug::TabPanel1() const {
  return Control<QTabWidget>("TabPanel1");
}
QCheckBox* winDebug::ActivateOnUpdate() const {
  return Control<QCheckBox>("ActivateOnUpdate");
}
QCheckBox* winDebug::HideCheckpoints() const {
  return Control<QCheckBox>("HideCheckpoints");
}
QCheckBox* winDebug::ScrollLock() const {
  return Control<QCheckBox>("ScrollLock");
}
QPushButton* winDebug::ClearBtn() const {
  return Control<QPushButton>("ClearBtn");
}
QListWidget* winDebug::LogBox() const {
  return Control<QListWidget>("LogBox");
}
QPushButton* winDebug::CrashBtn() const {
  return Control<QPushButton>("CrashBtn");
}
QPushButton* winDebug::AddResultBtn() const {
  return Control<QPushButton>("AddResultBtn");
}
QPushButton* winDebug::CheckUpdateBtn() const {
  return Control<QPushButton>("CheckUpdateBtn");
}
QPushButton* winDebug::FlushDNSCache() const {
  return Control<QPushButton>("FlushDNSCache");
}
QVTextField* winDebug::DebugStatusChange() const {
  return Control<QVTextField>("DebugStatusChange");
}
QPushButton* winDebug::ChangeStatusBtn() const {
  return Control<QPushButton>("ChangeStatusBtn");
}
QPushButton* winDebug::CopyAllBtn() const {
  return Control<QPushButton>("CopyAllBtn");
}
QPushButton* winDebug::CopyBtn() const {
  return Control<QPushButton>("CopyBtn");
}
QLineEdit* winDebug::DebugZVURL() const {
  return Control<QLineEdit>("DebugZVURL");
}
QPushButton* winDebug::SetZVURL() const {
  return Control<QPushButton>("SetZVURL");
}
QPushButton* winDebug::TriggerQVWReauth() const {
  return Control<QPushButton>("TriggerQVWReauth");
}

// --- the log ---

void winDebug::AppendRow(const QString& text) {
  QListWidget* log = LogBox();
  log->addItem(text);
  // logBytes_ is the sum of SizeOf over the rows in the list, so whatever adds or removes rows
  // must adjust it too. With a cap of 100 and rows of 60 and 30, a new row of 30 makes 120; the
  // oldest goes and 60 remains. The newest row stays even when it alone exceeds the cap.
  logBytes_ += DebugLogPolicy::SizeOf(text);
  // Like the application's buffer, the list keeps only its newest rows.
  while (logBytes_ > LogCapBytes && log->count() > 1) {
    // takeItem hands the item over to the caller, so it is deleted here, after its text has been
    // measured.
    QListWidgetItem* oldest = log->takeItem(0);
    logBytes_ -= DebugLogPolicy::SizeOf(oldest->text());
    delete oldest;
  }
}

QStringList winDebug::Rows() const {
  QListWidget* log = LogBox();
  QStringList rows;
  rows.reserve(log->count());
  // Oldest row first. Copy All and the problem report both read the log through this list.
  for (int i = 0; i < log->count(); ++i) rows.append(log->item(i)->text());
  return rows;
}

void winDebug::AddMessage(const QString& kind, const QString& message) {
  // A hidden checkpoint is dropped, not stored: clearing the check box later does not bring it
  // back.
  if (kind.compare(QLatin1String("Checkpoint"), Qt::CaseInsensitive) == 0 && HideCheckpoints()->isChecked()) return;
  if (kind.compare(QLatin1String("Dump"), Qt::CaseInsensitive) == 0) {
    // The dumped text goes to the file instead of the list, and a checkpoint records that it
    // happened. If the file cannot be written, DumpData throws and no checkpoint follows.
    DumpData(message);
    DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Dump data"));
    return;
  }
  AppendRow(kind + QStringLiteral(": ") + message);
  if (ActivateOnUpdate()->isChecked()) {
    show();
    raise();
    activateWindow();
  }
  if (!ScrollLock()->isChecked()) {
    // The row just added is still the last one, since AppendRow trims from the front and keeps at
    // least one row, so the index is valid.
    QListWidget* log = LogBox();
    // The last row becomes the top visible row, as far as the list can scroll.
    log->scrollToItem(log->item(log->count() - 1), QAbstractItemView::PositionAtTop);
  }
}

void winDebug::DumpData(const QString& text) {
  // An empty override means the folder of the executable.
  const QString folder = DumpFolderOverride.isEmpty() ? QCoreApplication::applicationDirPath() : DumpFolderOverride;
  QFile file(QDir(folder).filePath(QStringLiteral("dump.txt")));
  // Append mode creates the file when it is absent and keeps earlier dumps, one after another.
  if (!file.open(QIODevice::Append | QIODevice::Text)) throw IOException(file.fileName(), file.errorString());
  const QByteArray line = QString(text + modStr::NL).toUtf8();
  // Both counts are bytes, not characters: "é" is one character but two bytes in UTF-8. A failed
  // write returns -1, which differs from the size as well.
  if (file.write(line) != line.size()) throw IOException(file.fileName(), file.errorString());
}

void winDebug::SetClipboard(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
}

void winDebug::ClearBtn_Action(QPushButton*) {
  LogBox()->clear();
  // Reset along with the rows and before the next append; otherwise the old total would make
  // AppendRow trim too early.
  logBytes_ = 0;
  AppendRow(QStringLiteral("Cleared."));
}

void winDebug::CopyAllBtn_Action(QPushButton*) {
  QString text;
  for (const QString& row : instance()->Rows()) text += row + modStr::NL;
  SetClipboard(text);
}

void winDebug::CopyBtn_Action(QPushButton*) {
  const QList<QListWidgetItem*> selected = LogBox()->selectedItems();
  // Single selection allows one row at most. With none selected, the clipboard receives an empty
  // text.
  SetClipboard(selected.isEmpty() ? QString() : selected.first()->text());
}

// --- the banner ---

void winDebug::Event_Open() {
  // The banner rows go straight to AppendRow, so they pass by the checkpoint filter, the
  // activation and the scrolling. The closing message uses AddMessage and follows those options;
  // since No Checkpoints starts unchecked, it appears in a new window.
  AppendRow(kRule);
  AppendRow(QStringLiteral(">> Quavero <<"));
  AppendRow(QStringLiteral("Version = ") + modVersion::SVersion());
  AppendRow(QStringLiteral("ReleaseStage = ") + modVersion::ReleaseStage());
  AppendRow(QStringLiteral("FinalRelease = ") + modStr::BooleanToStr(modVersion::FinalRelease));
  AppendRow(QStringLiteral("Environment = Linux (macOS Generation: ") + QString::number(modVersion::MacOSXGeneration) +
            QStringLiteral(" / Cocoa: ") + QStringLiteral("Yes") + QStringLiteral(")"));
  AppendRow(QStringLiteral("ExecutableFile = ") + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
  AppendRow(QStringLiteral("64-bit App = Yes"));
  AppendRow(QStringLiteral("CurrentScaleFactor = ") + modVersion::DoubleText(devicePixelRatioF()));
  AppendRow(kRule);
  AddMessage(QStringLiteral("Checkpoint"), QStringLiteral("Debug Tool initialized."));
}

void winDebug::Event_ScaleFactorChanged() {
  // Sent as a checkpoint, so No Checkpoints hides it like the others.
  AddMessage(QStringLiteral("Checkpoint"),
             QStringLiteral("Debug Window Scale Factor Changed: ") + modVersion::DoubleText(devicePixelRatioF()));
}

bool winDebug::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  // Qt tells of a move to another screen, not of a new scale factor as such.
  if (e->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != lastScaleFactor_) {
    // Stored before the report, so one change is logged once. Moving from a screen with factor 1
    // to one with factor 2 adds one message; moving between two screens with factor 1 adds none.
    lastScaleFactor_ = devicePixelRatioF();
    Event_ScaleFactorChanged();
  }
  return handled;
}
