#pragma once

// The program's own state file: what it remembers from one run to the next that is no preference (the
// preferences file's keys are fixed). It lies in the XDG state folder ($XDG_STATE_HOME, else
// ~/.local/state), under the program's organisation and name, one "key<TAB>value" line each. The file
// is read and written off the main thread: the home may lie on a disk that does not answer.

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace platform::StateFile {

// Where the file lies.
QString Path();
// Tests: this folder holds the file in place of the XDG state folder's (empty: that one again); answers
// the folder put in place before.
QString OverrideFolder(const QString& folder);

// What the file holds; nothing when it is missing, no regular file or larger than a state file is. Runs
// off the calling thread; `done` runs on `context`'s thread, unless `context` is gone by then.
void Read(QObject* context, std::function<void(const QHash<QString, QString>& values)> done);
// Sets `key` to `value` in the file, off the calling thread; writes follow each other in the order they
// were asked for, and the file is replaced whole, never left half written.
void Write(const QString& key, const QString& value);
// Tests: every write asked for so far has ended.
bool Writing();

}  // namespace platform::StateFile
