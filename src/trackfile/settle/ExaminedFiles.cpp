/*
 * Keeps a table in memory, behind one mutex, from a write's key and a file's stamp to what that
 * file was found to hold. A caller notes NowNs before it reads a file and hands it to Remember
 * with the result; Recall finds that result only under the same WriteKey and an equal stamp.
 * Changed files and witnesses are not looked for: they make another key, and so find nothing.
 */
#include "trackfile/settle/ExaminedFiles.h"

#define XXH_INLINE_ALL
#include <time.h>
#include <xxhash.h>

#include <QHash>
#include <mutex>

#include "trackfile/journal/JournalText.h"

namespace trackfile::ExaminedFiles {

namespace {

// Far more than the candidates of the few records a journal keeps; past it, all is read again.
constexpr qsizetype kMostKept = 8192;

struct Key {
  quint64 write = 0;
  Stamp file;
  bool operator==(const Key&) const = default;
};

size_t qHash(const Key& key, size_t seed = 0) {
  return ::qHashMulti(seed, key.write, key.file.device, key.file.inode, key.file.size, key.file.changedNs,
                      key.file.modifiedNs);
}

std::mutex gMutex;
QHash<Key, Examined> gKept;

// Feeds six numbers whether or not there is a stamp; the last, 1 or 0, keeps an absent witness
// apart from one whose fields are all zero.
void Add(XXH3_state_t* state, const std::optional<Stamp>& stamp) {
  const Stamp none;
  const Stamp& s = stamp ? *stamp : none;
  for (const qint64 v : {qint64(s.device), qint64(s.inode), s.size, s.changedNs, s.modifiedNs, qint64(stamp ? 1 : 0)})
    XXH3_64bits_update(state, &v, sizeof v);
}

}  // namespace

Stamp StampOf(const struct stat& st) {
  return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
          qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
          qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

quint64 WriteKey(const JournalRecord::InPlace& write, const std::optional<Stamp>& undo,
                 const std::optional<Stamp>& newVersion) {
  const QByteArray text = JournalText::InPlaceText(write, false);
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  XXH3_64bits_update(state, text.constData(), size_t(text.size()));
  Add(state, undo);
  Add(state, newVersion);
  const quint64 key = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return key;
}

std::optional<Examined> Recall(quint64 write, const Stamp& file) {
  const std::lock_guard<std::mutex> lock(gMutex);
  const auto kept = gKept.constFind(Key{write, file});
  if (kept == gKept.constEnd()) return std::nullopt;
  return *kept;
}

void Remember(quint64 write, const Stamp& file, const Examined& examined, qint64 readSinceNs) {
  // With reading begun at 10.0 s, a file changed at 9.2 s is past the 9.0 s limit and not kept,
  // one changed at 8.9 s is. Times ahead of the clock are not kept either.
  if (file.changedNs > readSinceNs - 1000000000 || file.modifiedNs > readSinceNs - 1000000000) return;
  const std::lock_guard<std::mutex> lock(gMutex);
  if (gKept.size() >= kMostKept) gKept.clear();
  gKept.insert(Key{write, file}, examined);
}

qint64 NowNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace trackfile::ExaminedFiles
