/*
 * Runs small shell scripts as child processes through SpawnedChild and compares what comes back
 * with what was passed in. Each script is written to a temporary folder, started with a chosen
 * environment and followed through the child's signals until it ends. The lookup of a program by
 * name is checked separately, by changing this process's own PATH between calls.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "net/SpawnedChild.h"
#include "support/QtGTest.h"

namespace {

// The owner's execute bit lets the file be started as a program. A failed ASSERT here leaves only
// this helper, so the calling test goes on.
void WriteScript(const QString& path, const QByteArray& body) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n" + body);
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The codes stay -1 when the child does not start or does not end in time, which tells that apart
// from a normal end with 0.
struct ChildEnd {
  QByteArray output, errors;
  int code = -1, signal = -1;
};

ChildEnd RunToEnd(const QString& path, const QStringList& arguments, const QProcessEnvironment& environment) {
  ChildEnd run;
  SpawnedChild child;
  QObject::connect(&child, &SpawnedChild::Output, [&](const QByteArray& b) { run.output += b; });
  QObject::connect(&child, &SpawnedChild::ErrorOutput, [&](const QByteArray& b) { run.errors += b; });
  // The spy is in place before Start, so an early end is still recorded.
  QSignalSpy finished(&child, &SpawnedChild::Finished);
  if (!child.Start(path, arguments, environment)) return run;
  if (!finished.wait(15000)) return run;
  run.code = finished[0][0].toInt();
  run.signal = finished[0][1].toInt();
  EXPECT_FALSE(child.IsRunning());
  return run;
}

}  // namespace

// Arguments reach the program as they are (no shell reads them), with its own environment; its two
// outputs stay apart, and its end says how it ended.
TEST(SpawnedChildTest, ArgumentsEnvironmentOutputsAndEnd) {
  QTemporaryDir dir;
  const QString tool = dir.filePath(QStringLiteral("tool"));
  // printf repeats its format for each argument, so the empty third one still adds a bar: "a b|",
  // "$(touch x);|", "|". The empty brackets expected at the end mean that read got no input.
  WriteScript(tool,
              "printf '%s|' \"$@\"; printf '%s' \"$QV_VALUE\"; echo oops >&2; read line; echo \"[$line]\"; exit 3\n");
  QProcessEnvironment env;
  env.insert(QStringLiteral("QV_VALUE"), QStringLiteral("v=1"));
  env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
  const ChildEnd run = RunToEnd(tool, {QStringLiteral("a b"), QStringLiteral("$(touch x);"), QString()}, env);
  EXPECT_EQ(run.output, QByteArray("a b|$(touch x);||v=1[]\n"));
  EXPECT_EQ(run.errors, QByteArray("oops\n"));
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(run.signal, 0);
  EXPECT_FALSE(QFile::exists(QStringLiteral("x")));
  // The next child started with another environment gets that one.
  env.insert(QStringLiteral("QV_VALUE"), QStringLiteral("v=2"));
  // With no arguments printf still applies its format once, hence the single leading bar.
  EXPECT_EQ(RunToEnd(tool, {}, env).output, QByteArray("|v=2[]\n"));
  env.remove(QStringLiteral("QV_VALUE"));
  EXPECT_EQ(RunToEnd(tool, {}, env).output, QByteArray("|[]\n"));

  // $$ is the script's own shell, so it ends by signal 9 instead of an exit code.
  WriteScript(tool, "kill -9 $$\n");
  EXPECT_EQ(RunToEnd(tool, {}, env).signal, 9);

  SpawnedChild missing;
  int error = 0;
  EXPECT_FALSE(missing.Start(dir.filePath(QStringLiteral("none")), {}, env, &error));
  EXPECT_EQ(error, ENOENT);
}

// A program found once is not looked for again while it is there; once it is gone, the search path
// is read again.
TEST(SpawnedChildTest, FindsAProgramOnceAndAgainWhenItIsGone) {
  QTemporaryDir first, second;
  // PATH belongs to the whole process, so it is put back at the end for later tests.
  const QByteArray path = qgetenv("PATH");
  WriteScript(first.filePath(QStringLiteral("qv-spawn-tool")), "exit 0\n");
  WriteScript(second.filePath(QStringLiteral("qv-spawn-tool")), "exit 0\n");
  qputenv("PATH", QFile::encodeName(first.path()) + ':' + QFile::encodeName(second.path()));
  EXPECT_EQ(SpawnedChild::FindExecutable(QStringLiteral("qv-spawn-tool")),
            first.filePath(QStringLiteral("qv-spawn-tool")));
  // With the folders swapped, a new search would give the second folder's tool; getting the first
  // one shows the earlier result was kept.
  qputenv("PATH", QFile::encodeName(second.path()) + ':' + QFile::encodeName(first.path()));
  EXPECT_EQ(SpawnedChild::FindExecutable(QStringLiteral("qv-spawn-tool")),
            first.filePath(QStringLiteral("qv-spawn-tool")));
  QFile::remove(first.filePath(QStringLiteral("qv-spawn-tool")));
  EXPECT_EQ(SpawnedChild::FindExecutable(QStringLiteral("qv-spawn-tool")),
            second.filePath(QStringLiteral("qv-spawn-tool")));
  qputenv("PATH", path);
}
