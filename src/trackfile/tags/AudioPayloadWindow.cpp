#include "trackfile/tags/AudioPayloadWindow.h"

#include <cstring>

#include "trackfile/journal/PieceSums.h"

namespace trackfile::payload {

Verdict CompareSpans(Window& before, Span b, Window& after, Span a, const QString& what) {
  if (b.length != a.length)
    return Differs(QStringLiteral("%1 is %2 bytes long in the old file and %3 in the new one")
                       .arg(what)
                       .arg(b.length)
                       .arg(a.length));
  // Where the span keeps its place, what the new file shares with the old one on the disk holds the same
  // bytes as it, without being read.
  const QList<FileBytes::Range> none;
  const QList<FileBytes::Range>& same = b.from == a.from ? after.SameBlocksAs(before) : none;
  auto shared = same.cbegin();
  // A span that ends both files is their shared end: the old bytes are summed as they pass.
  const bool ends = b.from + b.length == before.Size() && a.from + a.length == after.Size();
  PieceSums::Stream sum(std::max<qint64>(b.length, 1));
  bool summed = ends && after.sumEnd;
  for (qint64 done = 0; done < b.length;) {
    const qint64 at = b.from + done;
    while (shared != same.cend() && shared->to <= at) ++shared;
    if (shared != same.cend() && shared->from <= at) {
      done = std::min(b.length, shared->to - b.from);
      summed = false;
      continue;
    }
    const qint64 n = std::min({kWindow, b.length - done, shared != same.cend() ? shared->from - at : kWindow});
    const uchar* x = before.At(at, n, "the audio");
    if (!x) return before.Unreadable();
    const uchar* y = after.At(a.from + done, n, "the audio");
    if (!y) return after.Unreadable();
    if (std::memcmp(x, y, size_t(n)) != 0)
      return Differs(QStringLiteral("%1 differs from its byte %2 on")
                         .arg(what)
                         .arg(done + (std::mismatch(x, x + n, y).first - x)));
    if (summed) sum.Add(reinterpret_cast<const char*>(x), n);
    done += n;
  }
  if (ends && b.length >= after.sameEnd.length) {
    after.sameEnd.length = b.length;
    after.sameEnd.sum.reset();
    if (summed) {
      const QList<quint64> sums = sum.Finish();
      after.sameEnd.sum = sums.isEmpty() ? PieceSums::Of(nullptr, 0) : sums.first();
    }
  }
  return {};
}

}  // namespace trackfile::payload
