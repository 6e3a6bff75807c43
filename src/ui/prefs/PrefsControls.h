#pragma once

// The preferences window's own control kinds: the tab panel whose pages hold controls laid out in
// window coordinates, the small caption button that carries an insert menu, and the caution icon.

#include <QPushButton>
#include <QStringList>
#include <QWidget>

class QMenu;
class QStackedWidget;
class QTabBar;

// Nine captioned pages over one stack. Value is the selected page's index; Change follows every change
// of it, whether a click or code made it. Pages sit at a fixed place inside the panel, so a control
// given in window coordinates lands where it was designed before the window is ever shown.
class PrefsTabPanel : public QWidget {
  Q_OBJECT
 public:
  PrefsTabPanel(const QStringList& captions, QSize size, QWidget* parent);

  qint64 Value() const;
  // An index outside the tabs selects nothing.
  void SetValue(qint64 index);
  QString Caption(qint64 index) const;
  void SetCaption(qint64 index, const QString& caption);
  QWidget* Page(qint64 index) const;
  qint64 Count() const;
  // Shows only the tab `index`, the others' captions hidden (a window opened for that tab alone).
  void ShowOnly(qint64 index);
  bool IsTabShown(qint64 index) const;

 Q_SIGNALS:
  void Change();

 private:
  QTabBar* bar = nullptr;
  QStackedWidget* stack = nullptr;
};

// A push-style button with a drop-down menu of rows. The menu value is the index of the row chosen
// last, separators counted as rows; choosing a row sets it and raises Action.
class InsertMenuButton : public QPushButton {
  Q_OBJECT
 public:
  explicit InsertMenuButton(const QString& caption, QWidget* parent = nullptr);

  void AddRow(const QString& caption);
  void AddSeparator();
  qint64 MenuValue() const { return menuValue; }
  void SetMenuValue(qint64 value) { menuValue = value; }
  QMenu* Menu() const { return rows; }
  // Chooses the row as the user does (tests, keyboard users of the menu).
  void Choose(qint64 index);

 Q_SIGNALS:
  void Open();
  void Action();

 private:
  QMenu* rows = nullptr;
  qint64 menuValue = 0;
};

// Draws the caution picture at its top-left corner, whatever part of it is to be repainted.
class CautionIconCanvas : public QWidget {
  Q_OBJECT
 public:
  explicit CautionIconCanvas(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* e) override;
};
