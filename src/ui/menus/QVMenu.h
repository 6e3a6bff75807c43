#pragma once

// The menu bars. The main bar's menus and items are built once (QVMenu::instance()); every window
// that carries the bar gets a QMenuBar of its own holding those same QMenus and QActions, so a
// caption, tick, visibility or enabled state set on an item shows in every bar. The restricted bar
// (QVKioskMenu) is built the same way for the windows shown before start-up has finished.
//
// Items are named by objectName (a menu by its QMenu and its menu action alike). Items that share a
// name carry their index in data() and in the "Index" property. "Shortcut" keeps the stored shortcut
// text ("Cmd+Shift+S"; Cmd is Ctrl here, Option is Alt); "AutoEnabled" says whether the automatic
// enabling may enable the item.
//
// Items carry no command of their own: choosing one runs the command bound to its name by the front
// window (a MenuHandler), else by the application's MenuHandler; the Edit items act on the focused
// text control. A window that is no MenuHandler takes File > Close only, by closing.

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "ui/menus/MenuNames.h"

class MenuHandler;
class QAction;
class QMenu;
class QMenuBar;
class QWidget;

class QVMenu : public QObject {
  Q_OBJECT
 public:
  // The main bar's menus, built on first use.
  static QVMenu* instance();
  ~QVMenu() override;

  // A new menu bar holding the shared menus, in bar order, but those named in `leaveOut`.
  QMenuBar* NewBar(QWidget* parent = nullptr, const QList<MenuName>& leaveOut = {}) const;
  // Gives the window a main menu bar of its own, with the menus that window offers (all but those
  // named in `leaveOut`).
  static void InstallOn(QWidget* window, const QList<MenuName>& leaveOut = {});
  // For a window that shows no bar: the main bar's shortcuts still reach it (Ctrl+W closes it).
  static void AddShortcutsTo(QWidget* window);

  const QList<QMenu*>& Menus() const { return menus_; }
  // An item by name anywhere in the menus (by name and index for the shared names); none if missing.
  QAction* Item(MenuName name, qint64 index = -1) const;
  QAction* Item(const QString& name, qint64 index = -1) const;
  // Every item of every menu, depth first, menu titles included.
  QList<QAction*> Items() const;

  // The automatic enabling for the window in front, then the window's and the application's own
  // menu-enabling steps. Runs before a menu opens and before a shortcut is matched.
  void EnableItems(QWidget* front) const;
  // Runs the chosen item for the window in front.
  static void Dispatch(QAction* item, QWidget* front);
  // Who receives the item's command with `front` in front: "control" (the focused text control),
  // "window", "application", or empty when nobody does.
  static QString HandlerOf(const QString& name, QWidget* front);
  // Watches every dispatch before it runs: who receives it ("control", "window", "application" or
  // empty), the item's name and index; answering true stops the dispatch there. Tests set it.
  static std::function<bool(const QString& who, const QString& name, qint64 index)> Intercept;
  // The window whose handlers the items reach: the active window.
  static QWidget* FrontWindow();
  // The application's commands: the items no window takes, Quit, and the few commands windows ask of
  // the application by name. The application sets it as it binds its handlers; none before.
  static void SetApplicationHandler(MenuHandler* handler);
  // Runs the application's command of that name; false when there is none.
  static bool RunApplicationCommand(MenuName name, qint64 index = 0);
  // The application's own bar, never shown: the program reaches the shared items through it.
  static QPointer<QMenuBar> ApplicationBar;
  // The keys of a stored shortcut text; a modifier named twice counts once.
  static QKeySequence KeyOf(const QString& stored);

 protected:
  QVMenu();
  // One menu: its title appended to the bar's list of menus.
  QMenu* AddMenu(MenuName name, const QString& caption);
  // An entry appended to `menu`; `shortcut` null: none set (separators, the head of a submenu).
  QAction* AddItem(QMenu* menu, MenuName name, const QString& caption, const char* shortcut, bool autoEnabled = true,
                   qint64 index = -1);
  QAction* AddSeparator(QMenu* menu, MenuName name);
  QMenu* AddSubmenu(QMenu* menu, MenuName name, const QString& caption);
  void FileMenu();
  void EditMenu();
  void LyricsMenu();
  void LinkMenu();
  void SearchMenu();
  void iTunesMenu();
  void HelpMenu();
  void Bind(QMenu* menu);

  QList<QMenu*> menus_;
  // Every QMenu made here (submenus included), deleted with the catalog.
  QList<QPointer<QMenu>> owned_;
  QPointer<QMenuBar> appBar_;
};

// The restricted bar: File with Quit, the Edit menu and Help with About.
class QVKioskMenu : public QVMenu {
  Q_OBJECT
 public:
  static QVKioskMenu* instance();
  // Gives the window a restricted menu bar of its own.
  static void InstallOn(QWidget* window);
  // Start-up got past the tutorial (App::TutorialCompleted): from then on windows take the main bar's
  // shortcuts instead of this bar.
  static bool TutorialCompleted;

 protected:
  QVKioskMenu();
};
