#pragma once

// Every tag a file carries, field by field, as readers see them: a write is checked against it before
// the new version takes the track's place. Kinds: ID3v2 (its frames as the tag library reads them),
// ID3v1, APE (each item), each FLAC comment block (its fields in order) and each other block, the Ogg
// comment (its vendor and entries in order), the MP4 item list (each item's bytes) and ASF attributes (each in its
// object, in order). Reads tags only, within the tag library's bound; never the audio.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "trackfile/tags/AudioFileStart.h"

namespace trackfile {

// A tag library's unified fields (TITLE, ARTIST...) of one tag: what a new tag carries over.
using TagProperties = QMap<QString, QStringList>;

struct TagField {
  QString tag;          // its tag kind ("ID3v2", "FLAC comment block 2"...)
  QString name;         // its name in that kind (a frame's ID and what tells frames of one ID apart)
  QByteArray value;     // what readers take from it
  bool lyrics = false;  // the field a write changes
  bool operator==(const TagField&) const = default;
};

struct TagView {
  QStringList kinds;  // the kinds present
  QList<TagField> fields;
  QMap<QString, TagProperties> properties;  // of the kinds that have them
  QMap<QString, QStringList> unsupported;   // per kind: fields outside its properties (pictures, private frames)
  // Per kind: properties whose bytes are of no sure encoding (ID3v1's, say), held as those bytes read as
  // Latin-1: a tag that keeps them so (an ID3v2 frame in Latin-1) takes them, one that cannot does not.
  QMap<QString, QStringList> unsure;
  QStringList lyrics;  // what every field the program recognises as lyrics holds, in the file's order
  QString unreadable;  // why the tags could not be read; empty when they could
};

// The tags of the file at `path` (any name of it), of the kind its start showed.
TagView ReadTagView(const QString& path, AudioKind kind);

// What a new tag of a file that has none of its kind carries: the properties of the tags readers saw
// before, the first of `from` that has a field giving it; those of no sure encoding only `asBytes`, where
// the new tag keeps them as their bytes. Fields that cannot be carried (a picture, a private frame) are
// named in `left`.
TagProperties Carried(const TagView& view, const QStringList& from, QStringList* left, bool asBytes);

// Why `after` does not keep what `before` carries, but for the lyrics: a tag kind gone, a field changed,
// added or lost, or a new kind that does not hold `carried` as readers see it. Empty when it keeps it.
// In the user's language.
QString TagsNotKept(const TagView& before, const TagView& after, const TagProperties& carried);

}  // namespace trackfile
