#include "ui/menus/QVMenu.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QShortcut>
#include <QStyleFactory>
#include <QTextEdit>
#include <QWindow>
#include <functional>
#include <memory>

#include "search/SearchEngine.h"
#include "sites/SiteHosts.h"
#include "ui/menus/MenuHandler.h"
#include "ui/menus/MenuNames.h"
#include "ui/menus/modMenu.h"
#include "util/DebugLog.h"

namespace {

std::unique_ptr<QVMenu> mainBar;
std::unique_ptr<QVKioskMenu> kioskBar;
MenuHandler* applicationHandler = nullptr;

// The focused text control as the Edit items see it: a line, a text area or a plain-text area.
struct TextControl {
  QLineEdit* line = nullptr;
  QTextEdit* area = nullptr;
  QPlainTextEdit* plain = nullptr;

  explicit TextControl(QWidget* w)
      : line(qobject_cast<QLineEdit*>(w)), area(qobject_cast<QTextEdit*>(w)), plain(qobject_cast<QPlainTextEdit*>(w)) {}
  bool Valid() const { return line || area || plain; }
  bool Editable() const {
    return line ? !line->isReadOnly() : area ? !area->isReadOnly() : plain && !plain->isReadOnly();
  }
  bool HasSelection() const {
    return line   ? line->hasSelectedText()
           : area ? area->textCursor().hasSelection()
                  : plain && plain->textCursor().hasSelection();
  }
  bool UndoAvailable() const {
    return line   ? line->isUndoAvailable()
           : area ? area->document()->isUndoAvailable()
                  : plain && plain->document()->isUndoAvailable();
  }
  // Whether the Edit item can act here.
  bool Takes(const QString& name) const {
    if (!Valid()) return false;
    const std::optional<MenuName> item = MenuNameOf(name);
    if (item == MenuName::EditUndo) return Editable() && UndoAvailable();
    if (item == MenuName::EditCut || item == MenuName::EditClear) return Editable() && HasSelection();
    if (item == MenuName::EditCopy) return HasSelection();
    if (item == MenuName::EditPaste) return Editable();
    return item == MenuName::EditSelectAll;
  }
  template <class Fn>
  void Each(Fn fn) const {
    if (line) fn(line);
    if (area) fn(area);
    if (plain) fn(plain);
  }
  void Run(const QString& name) const {
    // The item's enabling already refuses a read-only control; a command from code must not slip by.
    if (!Takes(name)) return;
    const std::optional<MenuName> item = MenuNameOf(name);
    if (item == MenuName::EditUndo) Each([](auto* c) { c->undo(); });
    if (item == MenuName::EditCut) Each([](auto* c) { c->cut(); });
    if (item == MenuName::EditCopy) Each([](auto* c) { c->copy(); });
    if (item == MenuName::EditPaste) Each([](auto* c) { c->paste(); });
    if (item == MenuName::EditSelectAll) Each([](auto* c) { c->selectAll(); });
    if (item == MenuName::EditClear) {
      if (line) line->del();
      if (area || plain) {
        QTextCursor cursor = area ? area->textCursor() : plain->textCursor();
        cursor.removeSelectedText();
        area ? area->setTextCursor(cursor) : plain->setTextCursor(cursor);
      }
    }
  }
};

bool IsEditItem(const QString& name) {
  return name.startsWith(u"Edit") && name != MenuNameText(MenuName::EditMenu);
}

// The control that had the focus before a menu bar took it: a bar opened from the keyboard (Alt+E)
// takes the focus while its menus are open, and gives it back only after an item has run.
QPointer<QWidget> focusBeforeBar;

bool IsMenu(const QObject* o) {
  return qobject_cast<const QMenuBar*>(o) || qobject_cast<const QMenu*>(o);
}

void FollowFocus(QWidget* old, QWidget* now) {
  if (IsMenu(now) && old && !IsMenu(old)) focusBeforeBar = old;
}

QWidget* FocusedControl(QWidget* front) {
  QWidget* focus = QApplication::focusWidget();
  if (IsMenu(focus)) focus = focusBeforeBar && focusBeforeBar->window() == focus->window() ? focusBeforeBar : nullptr;
  if (!focus && front) focus = front->focusWidget();
  return IsMenu(focus) ? nullptr : focus;
}

// The window's own side of the bar, when it has one.
MenuHandler* HandlerOfWindow(QWidget* front) {
  return dynamic_cast<MenuHandler*>(front);
}

// The names the window in front handles itself.
bool WindowHandles(QWidget* front, const QString& name) {
  if (!front) return false;
  if (MenuHandler* handler = HandlerOfWindow(front)) return handler->HandlesMenuItem(name);
  // The secondary windows that carry the bar close themselves.
  return name == MenuNameText(MenuName::FileClose) && front != QApplication::activePopupWidget();
}

// The bar that the program gave the window, if any.
QMenuBar* BarOf(const QWidget* window) {
  return window ? window->findChild<QMenuBar*>(QStringLiteral("QVMenuBar"), Qt::FindDirectChildrenOnly) : nullptr;
}

// Alt with a character and no other command modifier: a key for the bar's titles, never text. A text
// field would type the character itself (Qt's fields take Alt+F as "f") when no title claims it.
bool IsAltCharacter(const QKeyEvent* e) {
  const Qt::KeyboardModifiers mods = e->modifiers();
  return (mods & Qt::AltModifier) && !(mods & (Qt::ControlModifier | Qt::MetaModifier)) && !e->text().isEmpty() &&
         e->text().front().isPrint();
}

bool IsTextField(const QObject* o) {
  return qobject_cast<const QLineEdit*>(o) || qobject_cast<const QTextEdit*>(o) ||
         qobject_cast<const QPlainTextEdit*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

// Refreshes the enabling before a shortcut is matched, so a shortcut reaches exactly the items that
// the menu would offer at that moment; keeps Alt with a character out of the text fields of a window
// that carries a bar.
class ShortcutEnabler : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::ShortcutOverride &&
        (static_cast<QKeyEvent*>(e)->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      QWidget* front = QVMenu::FrontWindow();
      if (mainBar) mainBar->EnableItems(front);
      if (kioskBar) kioskBar->EnableItems(front);
    }
    // A bar opened from the keyboard (Alt+E, F10) takes the focus while its menus are open, and a field
    // that loses the focus drops its selection unless a popup took it: the bar is told to the field
    // as the popup it is, so that its selection is still there for Cut and Copy.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent*>(e)->reason() == Qt::MenuBarFocusReason &&
        IsTextField(watched)) {
      QFocusEvent borrowed(QEvent::FocusOut, Qt::PopupFocusReason);
      QCoreApplication::sendEvent(watched, &borrowed);
      return true;
    }
    if (e->type() == QEvent::KeyPress && IsAltCharacter(static_cast<QKeyEvent*>(e)) && IsTextField(watched) &&
        BarOf(static_cast<QWidget*>(watched)->window()))
      return true;
    return QObject::eventFilter(watched, e);
  }
};

void InstallShortcutEnabler() {
  static QPointer<ShortcutEnabler> enabler;
  if (enabler || !qApp) return;
  enabler = new ShortcutEnabler(qApp);
  qApp->installEventFilter(enabler);
  QObject::connect(qApp, &QApplication::focusChanged, enabler, &FollowFocus);
}

// The bars' style: the application's, with the titles closer together (4 px a side, no gap between
// them, as the desktop's own bars set them), so that the seven Japanese titles with their keys in
// brackets ("ファイル(&F)") need little more than the main window's 400 px. The overflow pictures stay
// the application style's, read when first drawn.
class BarStyle : public QProxyStyle {
 public:
  BarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize sized = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_MenuBarItem && !size.isEmpty()) sized.setWidth(size.width() + 8);
    return sized;
  }
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    return metric == PM_MenuBarItemSpacing ? 0 : QProxyStyle::pixelMetric(metric, option, widget);
  }
  QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override {
    return QApplication::style()->standardIcon(which, option, widget);
  }
};

QStyle* TheBarStyle() {
  static QPointer<BarStyle> style;
  if (!style) {
    style = new BarStyle;
    style->setParent(qApp);
  }
  return style;
}

// F10 opens the bar's first menu, as Alt+letter opens the menu of that letter (the bar's own mnemonic
// shortcuts); Qt does not give a bar F10 in every style.
void AddMenuKey(QMenuBar* bar) {
  auto* key = new QShortcut(QKeySequence(Qt::Key_F10), bar);
  key->setContext(Qt::WindowShortcut);
  QObject::connect(key, &QShortcut::activated, bar, [bar] {
    for (QAction* title : bar->actions())
      if (title->isVisible() && title->isEnabled()) return bar->setActiveAction(title);
  });
}

void SetBar(QWidget* window, QMenuBar* bar) {
  if (auto* main = qobject_cast<QMainWindow*>(window)) {
    main->setMenuBar(bar);
  } else if (window->layout()) {
    window->layout()->setMenuBar(bar);
  } else {
    bar->adjustSize();
    bar->show();
  }
}

}  // namespace

// --- the catalog ---

std::function<bool(const QString&, const QString&, qint64)> QVMenu::Intercept;
QPointer<QMenuBar> QVMenu::ApplicationBar;

QVMenu* QVMenu::instance() {
  if (!mainBar) {
    // A bar that fails halfway is dropped; the next call builds it anew.
    std::unique_ptr<QVMenu> bar(new QVMenu);
    bar->FileMenu();
    bar->EditMenu();
    bar->LyricsMenu();
    bar->LinkMenu();
    bar->SearchMenu();
    bar->iTunesMenu();
    bar->HelpMenu();
    mainBar = std::move(bar);
    // The application's own bar is never shown; the program reaches its items through it.
    mainBar->appBar_ = mainBar->NewBar();
    ApplicationBar = mainBar->appBar_;
    InstallShortcutEnabler();
    connect(qApp, &QGuiApplication::focusWindowChanged, mainBar.get(), [] { mainBar->EnableItems(FrontWindow()); });
    // The catalog goes while the application can still delete its widgets.
    qAddPostRoutine([] { mainBar.reset(); });
  }
  return mainBar.get();
}

QVMenu::QVMenu() = default;

QVMenu::~QVMenu() {
  if (appBar_) delete appBar_.data();
  for (const QPointer<QMenu>& menu : owned_)
    if (menu) delete menu.data();
}

QMenuBar* QVMenu::NewBar(QWidget* parent, const QList<MenuName>& leaveOut) const {
  auto* bar = new QMenuBar(parent);
  bar->setObjectName(QStringLiteral("QVMenuBar"));
  if (parent) {
    bar->setStyle(TheBarStyle());
    AddMenuKey(bar);
  }
  for (QMenu* menu : menus_)
    if (!leaveOut.contains(MenuNameOf(menu->objectName()))) bar->addMenu(menu);
  return bar;
}

void QVMenu::InstallOn(QWidget* window, const QList<MenuName>& leaveOut) {
  // Each window's bar holds what that window offers, whichever window is in front: the menus are
  // left out of a bar, not hidden (the bars share their menus, and a title hidden for one window
  // would vanish from the other's bar too).
  if (window) SetBar(window, instance()->NewBar(window, leaveOut));
}

void QVMenu::AddShortcutsTo(QWidget* window) {
  if (!window) return;
  for (QAction* item : instance()->Items())
    if (!item->shortcut().isEmpty()) window->addAction(item);
}

QMenu* QVMenu::AddMenu(MenuName name, const QString& caption) {
  auto* menu = new QMenu(caption);
  menu->setObjectName(MenuNameText(name));
  QAction* title = menu->menuAction();
  title->setObjectName(MenuNameText(name));
  title->setProperty("AutoEnabled", true);
  title->setProperty("Shortcut", QString());
  title->setVisible(true);
  menus_.append(menu);
  Bind(menu);
  return menu;
}

QMenu* QVMenu::AddSubmenu(QMenu* menu, MenuName name, const QString& caption) {
  auto* sub = new QMenu(caption);
  sub->setObjectName(MenuNameText(name));
  QAction* head = sub->menuAction();
  head->setObjectName(MenuNameText(name));
  head->setProperty("AutoEnabled", true);
  head->setVisible(true);
  menu->addMenu(sub);
  Bind(sub);
  return sub;
}

void QVMenu::Bind(QMenu* menu) {
  owned_.append(menu);
  connect(menu, &QMenu::aboutToShow, this, [this] { EnableItems(FrontWindow()); });
}

QAction* QVMenu::AddItem(QMenu* menu, MenuName name, const QString& caption, const char* shortcut, bool autoEnabled,
                         qint64 index) {
  auto* item = new QAction(caption, menu);
  item->setObjectName(MenuNameText(name));
  item->setProperty("AutoEnabled", autoEnabled);
  if (index >= 0) {
    item->setData(index);
    item->setProperty("Index", index);
  }
  item->setVisible(true);
  item->setMenuRole(QAction::NoRole);
  if (shortcut) {
    const QString stored = QString::fromLatin1(shortcut);
    item->setProperty("Shortcut", stored);
    item->setShortcut(KeyOf(stored));
  }
  if (!autoEnabled) item->setEnabled(false);
  menu->addAction(item);
  connect(item, &QAction::triggered, this, [item] {
    // The handlers set ticks themselves (the Search menu inverts its own); undo Qt's toggle first.
    if (item->isCheckable()) item->setChecked(!item->isChecked());
    Dispatch(item, FrontWindow());
  });
  return item;
}

QAction* QVMenu::AddSeparator(QMenu* menu, MenuName name) {
  // A line without a caption: some styles would draw the "-" beside it.
  auto* item = new QAction(menu);
  item->setObjectName(MenuNameText(name));
  item->setSeparator(true);
  item->setProperty("AutoEnabled", true);
  item->setVisible(true);
  menu->addAction(item);
  return item;
}

QKeySequence QVMenu::KeyOf(const QString& stored) {
  if (stored.isEmpty()) return {};
  const QStringList parts = stored.split(u'+');
  QStringList mods;
  for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
    const QString& p = parts[i];
    const QString mod = p == u"Cmd" ? QStringLiteral("Ctrl") : p == u"Option" ? QStringLiteral("Alt") : p;
    if (!mods.contains(mod)) mods.append(mod);
  }
  mods.append(parts.last());
  return QKeySequence::fromString(mods.join(u'+'), QKeySequence::PortableText);
}

// --- the seven menus ---

void QVMenu::FileMenu() {
  QMenu* m = AddMenu(MenuName::FileMenu, modMenu::FileMenu());
  AddItem(m, MenuName::FileClose, modMenu::FileMenuClose(), "Cmd+W");
  AddSeparator(m, MenuName::FileSep1);
  AddItem(m, MenuName::FileSearch, modMenu::FileMenuSearch(), "Cmd+F");
  AddItem(m, MenuName::FileShowMain, modMenu::FileMenuShowMain(), "Cmd+M");
  AddSeparator(m, MenuName::UntitledSeparator1);
  AddItem(m, MenuName::FilePageSetup, modMenu::FileMenuPageSetup(), "Cmd+Shift+P");
  AddItem(m, MenuName::FilePrefs, modMenu::FileMenuPrefs(), "Cmd+Cmd+,")->setMenuRole(QAction::PreferencesRole);
  AddSeparator(m, MenuName::FileSep3);
  AddItem(m, MenuName::FileQuit, modMenu::FileMenuQuit(), "Cmd+Cmd+Q")->setMenuRole(QAction::QuitRole);
}

void QVMenu::EditMenu() {
  QMenu* m = AddMenu(MenuName::EditMenu, modMenu::EditMenu());
  AddItem(m, MenuName::EditUndo, modMenu::EditMenuUndo(), "Cmd+Z");
  AddSeparator(m, MenuName::EditSep0);
  AddItem(m, MenuName::EditCut, modMenu::EditMenuCut(), "Cmd+X");
  AddItem(m, MenuName::EditCopy, modMenu::EditMenuCopy(), "Cmd+C");
  AddItem(m, MenuName::EditPaste, modMenu::EditMenuPaste(), "Cmd+V");
  AddItem(m, MenuName::EditClear, modMenu::EditMenuClear(), "");
  AddSeparator(m, MenuName::EditSep1);
  AddItem(m, MenuName::EditSelectAll, modMenu::EditMenuSelectAll(), "Cmd+A");
}

void QVMenu::LyricsMenu() {
  QMenu* m = AddMenu(MenuName::LyricsMenu, modMenu::LyricsMenu());
  AddItem(m, MenuName::LyricsCopy, modMenu::LyricsMenuCopy(), "Cmd+Shift+C");
  QMenu* save = AddSubmenu(m, MenuName::LyricsSave, modMenu::LyricsMenuSave());
  AddItem(save, MenuName::LyricsSaveSave, modMenu::LyricsMenuSave_Save(), "Cmd+S");
  AddItem(save, MenuName::LyricsSaveSaveAs, modMenu::LyricsMenuSave_SaveAs(), "Cmd+Shift+S");
  AddSeparator(save, MenuName::UntitledSeparator2);
  AddItem(save, MenuName::LyricsSaveSaveAsIpod, modMenu::LyricsMenuSave_SaveToiPod(), "Cmd+D");
  AddItem(m, MenuName::LyricsPrintPreview, modMenu::LyricsMenuPrintPreview(), "");
  AddItem(m, MenuName::LyricsPrint, modMenu::LyricsMenuPrint(), "Cmd+P");
  AddSeparator(m, MenuName::LyricsSep1);
  AddItem(m, MenuName::LyricsReload, modMenu::LyricsMenuReload(), "Cmd+R");
  AddItem(m, MenuName::LyricsStop, modMenu::LyricsMenuStop(), "Cmd+.");
}

void QVMenu::LinkMenu() {
  QMenu* m = AddMenu(MenuName::LinkMenu, modMenu::LinkMenu());
  const auto site = [&](qint64 index, const QString& caption, bool autoEnabled = true) {
    AddItem(m, MenuName::LinkMenuGo, caption, "", autoEnabled, index);
  };
  AddItem(m, MenuName::LinkDescription0, QStringLiteral("全般"), "");
  site(21, QStringLiteral("Quavero (Web版)"));
  AddSeparator(m, MenuName::UntitledSeparator5);
  AddItem(m, MenuName::LinkDescription1, QStringLiteral("邦楽"), "");
  site(0, QStringLiteral("うたまっぷ"));
  site(1, QStringLiteral("歌詞GET"), false);
  site(2, QStringLiteral("歌ネット"));
  site(24, QStringLiteral("初音ミク Wiki"));
  site(5, QStringLiteral("Mirelune"));
  site(6, QStringLiteral("歌詞ナビ"));
  site(7, QStringLiteral("UtaTen"));
  site(12, QStringLiteral("イベスタ歌詞検索"), false);
  site(15, QString(SiteHosts::kJoysoundDomain));
  site(11, QStringLiteral("J-Total Music"));
  AddSeparator(m, MenuName::LinkSep1);
  AddItem(m, MenuName::LinkDescription2, QStringLiteral("洋楽"), "");
  site(8, QStringLiteral("Genius"));
  site(10, QStringLiteral("Absolute Lyrics"));
}

void QVMenu::SearchMenu() {
  QMenu* m = AddMenu(MenuName::SearchMenu, modMenu::SearchMenu());
  // The engines' rows under their heading, in the engine list's order.
  const auto engines = [&](SearchEngine::MenuHeading heading) {
    for (const SearchEngine* engine : SearchEngine::All()) {
      const SearchEngine::MenuRow& row = engine->Menu();
      if (row.heading != heading) continue;
      const QByteArray shortcut = "Cmd+" + QByteArray::number(row.index);
      // Checkable, so the tick that the preferences set has its place; no tick is set here.
      AddItem(m, MenuName::SearchSelection, engine->MenuCaption(), shortcut.constData(), row.autoEnabled, row.index)
          ->setCheckable(true);
    }
  };
  AddItem(m, MenuName::SearchDescription0, QStringLiteral("全般"), "");
  engines(SearchEngine::MenuHeading::General);
  AddSeparator(m, MenuName::UntitledSeparator4);
  AddItem(m, MenuName::SearchDescription1, QStringLiteral("邦楽"), "");
  engines(SearchEngine::MenuHeading::Japanese);
}

void QVMenu::iTunesMenu() {
  QMenu* m = AddMenu(MenuName::iTunesMenu, modMenu::iTunesMenu());
  AddItem(m, MenuName::iTunesApply, modMenu::iTunesMenuApply(), "Cmd+I");
  AddSeparator(m, MenuName::iTunesSep1);
  AddItem(m, MenuName::iTunesGoNext, modMenu::iTunesMenuGoNext(), "Cmd+Shift+N");
  AddItem(m, MenuName::iTunesGoPrev, modMenu::iTunesMenuGoPrev(), "Cmd+Shift+B");
  AddSeparator(m, MenuName::iTunesSep2);
  AddItem(m, MenuName::iTunesExecute, modMenu::iTunesMenuExecute(), "");
  AddSeparator(m, MenuName::iTunesSep3);
  AddItem(m, MenuName::iTunesScripts, modMenu::iTunesMenuScripts(), "");
}

void QVMenu::HelpMenu() {
  QMenu* m = AddMenu(MenuName::HelpMenu, modMenu::HelpMenu());
  AddItem(m, MenuName::HelpHelp, modMenu::HelpMenuQVHelp(), "Cmd+?");
  AddSeparator(m, MenuName::HelpSep1);
  AddItem(m, MenuName::HelpAboutQuavero, modMenu::HelpMenuAboutQV(), "")->setMenuRole(QAction::AboutRole);
  AddSeparator(m, MenuName::UntitledSeparator0);
  AddItem(m, MenuName::HelpGoSupport, modMenu::HelpMenuGoSupport(), "");
  AddItem(m, MenuName::HelpGoDonate, modMenu::HelpMenuGoDonate(), "");
  AddItem(m, MenuName::HelpGoTwitter, modMenu::HelpMenuGoTwitter(), "");
  AddItem(m, MenuName::HelpReportProblem, modMenu::HelpMenuReportProblem(), "");
}

// --- lookups, enabling and dispatch ---

QList<QAction*> QVMenu::Items() const {
  QList<QAction*> all;
  const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
    for (QAction* a : actions) {
      all.append(a);
      if (QMenu* sub = a->menu()) walk(sub->actions());
    }
  };
  QList<QAction*> titles;
  for (QMenu* menu : menus_) titles.append(menu->menuAction());
  walk(titles);
  return all;
}

QAction* QVMenu::Item(MenuName name, qint64 index) const {
  return Item(QString(MenuNameText(name)), index);
}

QAction* QVMenu::Item(const QString& name, qint64 index) const {
  for (QAction* a : Items())
    if (a->objectName() == name && (index < 0 || (a->data().isValid() && a->data().toLongLong() == index))) return a;
  return nullptr;
}

QWidget* QVMenu::FrontWindow() {
  QWidget* active = QApplication::activeWindow();
  return active ? active->window() : nullptr;
}

void QVMenu::SetApplicationHandler(MenuHandler* handler) {
  applicationHandler = handler;
}

bool QVMenu::RunApplicationCommand(MenuName name, qint64 index) {
  return applicationHandler && applicationHandler->RunMenuItem(MenuNameText(name), index);
}

QString QVMenu::HandlerOf(const QString& name, QWidget* front) {
  if (IsEditItem(name)) return TextControl(FocusedControl(front)).Takes(name) ? QStringLiteral("control") : QString();
  const bool application = applicationHandler && applicationHandler->HandlesMenuItem(name);
  // The quit item quits by the application's own command, whatever is in front.
  if (name == MenuNameText(MenuName::FileQuit)) return application ? QStringLiteral("application") : QString();
  if (WindowHandles(front, name)) return QStringLiteral("window");
  return application ? QStringLiteral("application") : QString();
}

void QVMenu::EnableItems(QWidget* front) const {
  for (QAction* item : Items()) {
    // Menu titles, submenu heads and separators are left as built; the window's step sets the heads.
    if (item->menu() || item->isSeparator()) continue;
    if (!item->property("AutoEnabled").toBool()) {
      item->setEnabled(false);
      continue;
    }
    item->setEnabled(!HandlerOf(item->objectName(), front).isEmpty());
  }
  if (this != mainBar.get()) return;
  if (MenuHandler* window = HandlerOfWindow(front)) window->Event_EnableMenuItems();
  if (applicationHandler) applicationHandler->Event_EnableMenuItems();
}

void QVMenu::Dispatch(QAction* item, QWidget* front) {
  if (!item) return;
  const QString name = item->objectName();
  const qint64 index = item->data().toLongLong();
  const QString handler = HandlerOf(name, front);
  if (Intercept && Intercept(handler, name, index)) return;
  if (handler == u"control") {
    TextControl(FocusedControl(front)).Run(name);
  } else if (handler == u"window") {
    if (MenuHandler* window = HandlerOfWindow(front))
      window->RunMenuItem(name, index);
    else
      front->close();
  } else if (handler == u"application") {
    applicationHandler->RunMenuItem(name, index);
  } else if (!IsEditItem(name)) {
    DebugLog::Event(QStringLiteral("Error"),
                    QStringLiteral("No handler for the menu item \"") + name + QStringLiteral("\" in this window"));
  }
}

// --- the restricted bar ---

bool QVKioskMenu::TutorialCompleted = false;

QVKioskMenu* QVKioskMenu::instance() {
  if (!kioskBar) {
    kioskBar.reset(new QVKioskMenu);
    InstallShortcutEnabler();
    qAddPostRoutine([] { kioskBar.reset(); });
  }
  return kioskBar.get();
}

QVKioskMenu::QVKioskMenu() {
  QMenu* file = AddMenu(MenuName::FileMenu, modMenu::FileMenu());
  AddItem(file, MenuName::FileQuit, modMenu::FileMenuQuit(), "Cmd+Cmd+Q")->setMenuRole(QAction::QuitRole);
  EditMenu();
  QMenu* help = AddMenu(MenuName::HelpMenu, modMenu::HelpMenu());
  AddItem(help, MenuName::HelpAboutQuavero, modMenu::HelpMenuAboutQV(), "")->setMenuRole(QAction::AboutRole);
}

void QVKioskMenu::InstallOn(QWidget* window) {
  if (window) SetBar(window, instance()->NewBar(window));
}
