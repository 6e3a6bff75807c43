#pragma once

// The end of a process whose files may wait on a file server that does not answer. The kernel closes a
// process's files as it ends, and closing a file of a network share can wait for that share's server (an
// sshfs file with writes the server has not taken yet waits in its flush until it answers): the process
// would stay in the process list, its last thread held there, for as long as the server is gone. Here the
// process ends at once, and a keeper of its open files (a process of its own, sharing only the table of
// open files) closes them afterwards: at once the sockets and pipes, and the rest as the servers answer.

namespace platform {

// Ends the process with `code` (without running anything more of it, as _exit does), its open files left
// to the keeper.
[[noreturn]] void ExitLeavingFilesToAKeeper(int code);

}  // namespace platform
