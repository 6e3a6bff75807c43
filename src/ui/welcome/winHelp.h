#pragma once

// The built-in help browser: one resizable window with the help page viewer, which fills it, and a
// hidden second viewer that takes the pages a help page wants in a new window. Bundled pages and
// "about:" load inside; a click on an http, https or mailto link goes to the browser; any other
// address is dropped and logged.

#include <QPointer>
#include <QWidget>

#include "ui/menus/MenuHandler.h"

class HelpViewer;

class winHelp : public QWidget, public MenuHandler {
  Q_OBJECT
 public:
  // The open window, or a new hidden one.
  static winHelp* instance();
  static winHelp* existing() { return current_; }

  // The bundled help's home page.
  static const QString kHomePage;
  static const QString kTitleSuffix;

  HelpViewer* HelpArea() const { return helpArea_; }
  HelpViewer* NewWindowDispatcher() const { return dispatcher_; }

  // Loads the address and shows the window; without a usable viewer the help goes to the browser.
  void ShowPage(const QString& url);

  void HelpArea_TitleChanged(const QString& title);
  bool HelpArea_CancelLoad(const QString& url);
  HelpViewer* HelpArea_NewWindow(const QString& url);
  bool NewWindowDispatcher_CancelLoad(const QString& url);
  bool _FileClose_Action();
  bool _FileHome_Action();
  // Runs the window's handler of a menu item (FileClose, FileHome). False when none took it.
  bool RunMenuHandler(const QString& itemName);
  bool HandlesMenuItem(const QString& itemName) const override {
    return itemName == MenuNameText(MenuName::FileClose) || itemName == MenuNameText(MenuName::FileHome);
  }
  bool RunMenuItem(const QString& itemName, qint64) override { return RunMenuHandler(itemName); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  winHelp();
  void Layout();
  void CreateControls();
  void AddMenuHandlers();
  void HelpArea_Error(qint64 code, const QString& message);
  // What went wrong, in words about the help: code is an HTTP status or a socket error code.
  static QString HelpFailureReason(qint64 code, const QString& host);

  HelpViewer* helpArea_ = nullptr;
  HelpViewer* dispatcher_ = nullptr;
  static QPointer<winHelp> current_;
};
