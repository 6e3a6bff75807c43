#pragma once

// Runs the page-fetch helper: python3 from the search path with the helper package (package.zip)
// on PYTHONPATH. A missing interpreter or package is reported through Completed with -1 before
// Execute returns.

#include "net/QVCommand.h"

class QVPython : public QVCommand {
  Q_OBJECT
 public:
  explicit QVPython(QObject* parent = nullptr) : QVCommand(parent) {}

  void Execute(const QStringList& arguments, qint64 timeout);

  // Where package.zip is looked for, in order: beside the program, in the installed data folder, in
  // the user's and the system's data folders, and last in the build tree.
  static QStringList PackageLocations();
  // Tests: look only here (empty: the usual places).
  static void OverridePackageLocation(const QString& path);

 protected:
  void NotifyCompleted(qint64 exitCode, const QByteArray& output) override;

 private:
  QString PythonExecutable();
  QString PythonPackage();
};
