/*
 * Reads the owner, group, mode bits and extended attributes of an open file, and puts such a set
 * on another open file. Both work on descriptors, so a rename meanwhile does not matter. Giving
 * ends by reading the target back through the same reader, and only an equal result counts as
 * success.
 */
#include "trackfile/journal/FileAttributes.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>

namespace trackfile {

namespace {

// The system's own limits for a list of names and for one value.
constexpr qsizetype kMaxList = 64 * 1024;
constexpr qsizetype kMaxValue = 64 * 1024;

bool NoAttributesHere(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

int ReadExtended(int fd, QList<QPair<QByteArray, QByteArray>>* out) {
  out->clear();
  QByteArray names(kMaxList, Qt::Uninitialized);
  const ssize_t listed = ::flistxattr(fd, names.data(), size_t(names.size()));
  // A file system without extended attributes reads as an empty list, not as an error.
  if (listed < 0) return NoAttributesHere(errno) ? 0 : errno;
  names.resize(listed);
  QByteArray value(kMaxValue, Qt::Uninitialized);
  // Each name ends in a zero byte, so "a\0b\0" splits into "a", "b" and an empty last piece,
  // skipped below.
  for (const QByteArray& name : names.split('\0')) {
    if (name.isEmpty()) continue;
    const ssize_t size = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
    if (size < 0) {
      if (errno == ENODATA) continue;  // gone meanwhile
      return errno;
    }
    out->append({name, value.left(size)});
  }
  // The system promises no order of names; sorted, two equal sets compare equal with ==.
  std::sort(out->begin(), out->end());
  return 0;
}

QByteArray ValueOf(const QList<QPair<QByteArray, QByteArray>>& list, const QByteArray& name, bool* found) {
  for (const auto& [n, v] : list)
    if (n == name) {
      *found = true;
      return v;
    }
  *found = false;
  return QByteArray();
}

// Sets what differs; answers the first name that could not be set.
QByteArray SetExtended(const QList<QPair<QByteArray, QByteArray>>& wanted, int to) {
  QList<QPair<QByteArray, QByteArray>> has;
  if (ReadExtended(to, &has) != 0) return QByteArrayLiteral("extended attributes");
  for (const auto& [name, value] : has) {
    bool found = false;
    ValueOf(wanted, name, &found);
    if (!found && ::fremovexattr(to, name.constData()) != 0 && errno != ENODATA) return name;
  }
  for (const auto& [name, value] : wanted) {
    bool found = false;
    // An absent name also yields an empty value, so `found` tells it from an attribute that is
    // there but empty.
    if (ValueOf(has, name, &found) == value && found) continue;
    if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0) return name;
  }
  return QByteArray();
}

}  // namespace

int ReadAttributes(int fd, FileAttributes* out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  out->owner = st.st_uid;
  out->group = st.st_gid;
  // Drops the file type: 0104755 becomes 04755.
  out->mode = st.st_mode & 07777;
  return ReadExtended(fd, &out->extended);
}

bool GiveAttributes(const FileAttributes& attributes, int to, QString* missing) {
  // A failure here does not end the work: the later steps still run, and `failed` keeps the first
  // name.
  QByteArray failed = SetExtended(attributes.extended, to);
  struct stat st {};
  if (::fstat(to, &st) != 0) {
    if (missing) *missing = QStringLiteral("the new file");
    return false;
  }
  // Changing the owner clears the set-id bits and file capabilities: the mode and the attributes
  // are given again after it.
  if ((st.st_uid != attributes.owner || st.st_gid != attributes.group) &&
      ::fchown(to, attributes.owner, attributes.group) != 0 && failed.isEmpty())
    failed = QByteArrayLiteral("owner");
  if (::fchmod(to, attributes.mode) != 0 && failed.isEmpty()) failed = QByteArrayLiteral("mode");
  // This pass runs even after a failure, but its answer counts only when nothing failed before.
  if (const QByteArray again = SetExtended(attributes.extended, to); failed.isEmpty()) failed = again;
  FileAttributes now;
  if (failed.isEmpty() && (ReadAttributes(to, &now) != 0 || !(now == attributes)))
    failed = QByteArrayLiteral("attributes");
  if (missing) *missing = QString::fromLatin1(failed);
  return failed.isEmpty();
}

}  // namespace trackfile
