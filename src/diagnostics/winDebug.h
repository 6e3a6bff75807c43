#pragma once

// The debug window: the program-wide debug log on its Console page, with options that filter and
// follow it, and diagnostic tools on its Tools page. At most one exists; closing it discards it with
// its log, and the next use of instance() builds a new one, which opens visible with a fresh banner.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "diagnostics/PageControls.h"
#include "util/DebugLogPolicy.h"

class ControlLocks;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QVTextField;

class winDebug : public QWidget {
  Q_OBJECT
 public:
  // The open window, or a new one (shown, banner written) when none is open; calls made while it
  // opens get the opening window. A failure while it is built reaches the caller.
  static winDebug* instance();
  // The open window; never creates one.
  static winDebug* existing();

  // Makes App::DebugEvent pass its messages to instance()->AddMessage (while the debug tools are on or
  // the build is not a final release).
  static void InstallAsLogSink();

  // The folder of "dump.txt"; empty: the program's folder (tests point it elsewhere).
  static QString DumpFolderOverride;
  // Bytes of rows the log list keeps before it drops its oldest rows (tests lower it).
  static qint64 LogCapBytes;

  // --- controls, looked up by name; a missing one raises NilObjectException ---
  QTabWidget* TabPanel1() const;
  QCheckBox* ActivateOnUpdate() const;
  QCheckBox* HideCheckpoints() const;
  QCheckBox* ScrollLock() const;
  QPushButton* ClearBtn() const;
  QListWidget* LogBox() const;
  QPushButton* CrashBtn() const;
  QPushButton* AddResultBtn() const;
  QPushButton* CheckUpdateBtn() const;
  QPushButton* FlushDNSCache() const;
  QVTextField* DebugStatusChange() const;
  QPushButton* ChangeStatusBtn() const;
  QPushButton* CopyAllBtn() const;
  QPushButton* CopyBtn() const;
  QLineEdit* DebugZVURL() const;
  QPushButton* SetZVURL() const;
  QPushButton* TriggerQVWReauth() const;

  // --- push-button handlers ---
  void ClearBtn_Action(QPushButton* button);
  void CrashBtn_Action(QPushButton* button);
  void AddResultBtn_Action(QPushButton* button);
  void CheckUpdateBtn_Action(QPushButton* button);
  void FlushDNSCache_Action(QPushButton* button);
  void ChangeStatusBtn_Action(QPushButton* button);
  void CopyAllBtn_Action(QPushButton* button);
  void CopyBtn_Action(QPushButton* button);
  void SetZVURL_Action(QPushButton* button);
  void TriggerQVWReauth_Action(QPushButton* button);

  // --- window events ---
  void Event_Open();
  void Event_ScaleFactorChanged();

  // One debug event: filtered, dumped or listed as "kind: message" as the console's options say.
  void AddMessage(const QString& kind, const QString& message);
  void SetClipboard(const QString& text);

  // The text of every row, first to last (the problem report reads the log this way).
  QStringList Rows() const;

 protected:
  bool event(QEvent* e) override;

 private:
  winDebug();
  void Layout();
  void CreateControls();
  void _CreateControls0();
  void AppendRow(const QString& text);
  void DumpData(const QString& text);

  template <typename T>
  T* Control(const char* name) const;

  static QPointer<winDebug> instance_;
  ControlLocks* locks_ = nullptr;
  PageControls pages_;
  double lastScaleFactor_ = 0;
  qint64 logBytes_ = 0;
};
