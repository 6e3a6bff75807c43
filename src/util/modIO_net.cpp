// Flushing the system resolver's cache.

#include <QProcess>
#include <QStandardPaths>

#include "util/DebugLog.h"
#include "util/modIO.h"

namespace modIO {

namespace {
constexpr int kFlushLimitMs = 2000;
}  // namespace

void FlushDNSCache() {
  DebugLog::Event(QStringLiteral("Checkpoint"), QStringLiteral("Flushing System DNS Cache..."));
  const QString program = QStandardPaths::findExecutable(QStringLiteral("resolvectl"));
  if (program.isEmpty()) {
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("FlushDNSCache: failed to access resolvectl"));
    return;
  }
  QProcess flush;
  flush.setProcessChannelMode(QProcess::MergedChannels);
  flush.start(program, {QStringLiteral("flush-caches")});
  const bool finished = flush.waitForStarted(kFlushLimitMs) && flush.waitForFinished(kFlushLimitMs);
  if (!finished && flush.state() != QProcess::NotRunning) {
    flush.kill();
    flush.waitForFinished(kFlushLimitMs);
  }
  if (!finished || flush.exitStatus() != QProcess::NormalExit || flush.exitCode() != 0)
    DebugLog::Event(QStringLiteral("Error"), QStringLiteral("FlushDNSCache: failed to flush DNS cache"));
}

}  // namespace modIO
