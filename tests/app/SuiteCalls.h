#pragma once

// Calls of the program's bus suite as a script makes them: dbus-send with the method and its typed
// arguments, run to its end while the test's event loop goes on (so an in-process service answers).

#include <QDir>
#include <QFileInfo>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "support/Wait.h"

namespace apptest {

struct Result {
  int exitCode = -1;  // -1: the command crashed
  QString out;        // trimmed
  QString err;
};

inline Result RunToEnd(const QString& program, const QStringList& arguments, const QProcessEnvironment& env) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(program, arguments);
  const bool ended = testsupport::WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 30000);
  if (!ended) p.kill();
  p.waitForFinished(5000);
  return {ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
          QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

// dbus-send's arguments for one method of the suite; the reply is printed bare ("double 2.554").
inline QStringList DbusSendArguments(const QString& method, const QStringList& arguments) {
  return QStringList{QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
                     QStringLiteral("--dest=app.quavero.Quavero"), QStringLiteral("/app/quavero/Quavero"),
                     QStringLiteral("app.quavero.Quavero1.") + method} +
         arguments;
}

// Runs the installed player script `name` as a user of `language` (a LANG value) runs it, in `env`.
inline Result RunScript(QProcessEnvironment env, const char* language, const QString& name,
                        const QStringList& arguments) {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) env.remove(QString::fromLatin1(variable));
  env.insert(QStringLiteral("LANG"), QString::fromLatin1(language));
  const QString scripts =
      QFileInfo(QStringLiteral(QV_PROGRAM_PATH)).dir().filePath(QStringLiteral("share/quavero/Music Scripts/Quavero/"));
  return RunToEnd(scripts + name, arguments, env);
}

inline QString SuiteError(const QString& reason) {
  return QStringLiteral("app.quavero.Quavero1.Error.") + reason;
}

// Every method once, with arguments it accepts.
inline const QList<QPair<QString, QStringList>> kEveryMethod = {
    {QStringLiteral("QueueDownload"), {QStringLiteral("string:http://127.0.0.1:9/")}},
    {QStringLiteral("Search"),
     {QStringLiteral("string:a"), QStringLiteral("string:"), QStringLiteral("string:"), QStringLiteral("string:")}},
    {QStringLiteral("SetCooperation"), {QStringLiteral("boolean:false")}},
    {QStringLiteral("IsLyricsReady"), {}},
    {QStringLiteral("GetLyricsText"),
     {QStringLiteral("boolean:false"), QStringLiteral("boolean:false"), QStringLiteral("boolean:false"),
      QStringLiteral("boolean:false")}},
    {QStringLiteral("GetVersion"), {}},
};

}  // namespace apptest
