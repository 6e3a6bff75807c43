/*
 * Turns the current call stack into readable text: the raw frames become symbol lines, and each
 * line has its mangled name replaced where one can be demangled.
 */
#include "util/RuntimeException.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>

namespace {

// "module(mangled+0x1f) [0x...]" with the function demangled; the line as it is when it names none.
QString Readable(const char* symbol) {
  const QString line = QString::fromUtf8(symbol);
  const qsizetype open = line.indexOf(u'(');
  const qsizetype plus = line.indexOf(u'+', open);
  // Nothing between the bracket and the plus, as in "module(+0x1f)", gives plus == open + 1; a
  // missing plus gives -1.
  if (open < 0 || plus <= open + 1) return line;
  const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
  if (status != 0 || !name) {
    std::free(name);
    return line;
  }
  const QString readable = line.left(open + 1) + QString::fromUtf8(name) + line.mid(plus);
  std::free(name);
  return readable;
}

}  // namespace

QStringList RuntimeException::CaptureStack() {
  constexpr int kMaxFrames = 64;
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  char** symbols = backtrace_symbols(frames, count);
  QStringList stack;
  if (!symbols) return stack;
  // Frame 0 is this function.
  for (int i = 1; i < count; ++i) stack.append(Readable(symbols[i]));
  // The strings share one block with the array, so this single free comes after the loop has
  // copied them.
  std::free(symbols);
  return stack;
}
