#pragma once

// What the version module asks of the operating system: the system's major, minor and bug-fix
// numbers and a processor family code (1 68k, 2 PowerPC, 10 Intel, 20 Arm, anything else unknown),
// each as one query that may fail. Tests substitute their own answers.

#include <QtGlobal>
#include <optional>

namespace platform {

enum class SystemQuery { MajorVersion, MinorVersion, BugFixVersion, ProcessorFamily };

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual std::optional<qint64> Query(SystemQuery what) const = 0;
};

// The running Linux system: kernel release numbers and the CPU architecture.
class HostSystemInfo : public SystemInfo {
 public:
  std::optional<qint64> Query(SystemQuery what) const override;
};

}  // namespace platform
