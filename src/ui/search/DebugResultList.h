#pragma once

// What the debug window's Add Result Rows tool needs of the search window's result list: the list's
// own add-row operation, which puts a row on screen without a hit behind it (so the next rebuild of
// the rows from the list's hits drops it again), and setting a cell. The result list registers an
// accessor here that returns it (creating the search window on first use); until one is registered
// the tool has nothing to add rows to.

#include <QString>
#include <functional>

class DebugResultList {
 public:
  virtual ~DebugResultList() = default;

  // Appends one row with one empty cell; its hits, counters and order stay as they are.
  virtual void AddRow() = 0;
  // The index of the row added last.
  virtual qint64 LastIndex() const = 0;
  virtual void SetCell(qint64 row, qint64 column, const QString& text) = 0;

  // The search window's result list; none while no accessor is registered.
  static DebugResultList* Instance();
  // Registers the accessor; an empty one unregisters it.
  static void Register(std::function<DebugResultList*()> accessor);
};
