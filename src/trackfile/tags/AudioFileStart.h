#pragma once

// What the first bytes of an audio file show. The tag library is opened on a file only when its start
// shows the kind its name claims: the library searches a file for what it expects (an MPEG frame, a
// "fLaC" mark), and a large file that is not what its name says (zeros of a download not yet written,
// a WAVE file renamed) would be searched to its end.

#include <QString>
#include <QtGlobal>

namespace trackfile {

enum class AudioKind { None, Mpeg, Flac, Ogg, Mp4, Ape, WavPack, Asf, Wave, Aiff };

// The kind a file name claims by its extension (letter case ignored); None for any other name.
AudioKind KindOfName(const QString& path);

// At most this much of a file's start is read to tell its kind: the marks of the kinds, and the MPEG frame
// search with the longest frame there is after it. Every look at a track reads it, on every write several
// times over, and a share or a copy just cloned has it fetched from the disk.
inline constexpr qint64 kStartBytes = 8 * 1024;

struct AudioFileStart {
  AudioKind kind = AudioKind::None;  // the kind the start shows, when it shows the one looked for
  qint64 id3v2Size = 0;              // the ID3v2 tag the file starts with, header included; 0 for none
};

// What the start of the file at `path` shows, read within kStartBytes (and as much after a leading ID3v2
// tag). With `claimed` the start must show that kind; with None any kind it shows counts. After an ID3v2
// tag the bytes that follow it tell the kind, whatever is claimed: "fLaC" a FLAC file, "MAC " a Monkey's
// Audio one, MPEG frames (or anything else, for a name that claims MPEG or nothing) an MP3.
AudioFileStart ReadAudioFileStart(const QString& path, AudioKind claimed);

}  // namespace trackfile
