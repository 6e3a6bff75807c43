#pragma once

// The main window's toolbar: Search, Save, Print, the player's Apply button and Stop, with separators
// between the groups. Items are told apart by their names (the actions' object names); the window
// reaches them by position, counted from 0, or through the member of the same name.

#include <QAction>
#include <QToolBar>

class mainToolbarTemplate : public QToolBar {
  Q_OBJECT
 public:
  explicit mainToolbarTemplate(QWidget* parent = nullptr);

  QAction* Search;
  QAction* Separator1;
  QAction* Save;
  QAction* Print;
  QAction* Separator2;
  QAction* iTunes;
  QAction* Separator3;
  QAction* Stop;

  // The item at a position; none outside 0 to Count() - 1.
  QAction* Item(qint64 position) const;
  qint64 Count() const;
  // The tool button that shows an item.
  QWidget* ButtonOf(const QAction* item) const;

  static constexpr int kIconSize = 32;

 Q_SIGNALS:
  // Raised once by the window when it opens its controls.
  void Open();
  // A button was clicked; separators raise nothing.
  void Action(QAction* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* AddButton(const QString& name, const QString& caption, const QIcon& icon);
  QAction* AddSeparator(const QString& name);
};
