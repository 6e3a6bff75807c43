#pragma once

// Controls that belong to a page of a tab panel but stand on the window itself, placed in window
// coordinates: only the controls of the chosen page are shown.

#include <QList>
#include <QPair>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

class PageControls {
 public:
  // Follows the panel's chosen page from now on; pages count from 1.
  void Follow(QTabWidget* panel) {
    QObject::connect(panel, &QTabWidget::currentChanged, panel, [this](int index) { Show(index + 1); });
    Show(panel->currentIndex() + 1);
  }
  void Add(QWidget* control, int page) { controls.append({control, page}); }

 private:
  void Show(int page) {
    for (const auto& [control, onPage] : controls)
      if (control) control->setVisible(onPage == page);
  }
  QList<QPair<QPointer<QWidget>, int>> controls;
};
