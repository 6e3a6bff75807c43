/*
 * Flattens the tags of an audio file into a TagView, a list of named fields grouped by kind of
 * tag, and compares two such views to tell what a write failed to keep. ReadTagView opens the file
 * with the tag library and picks readers by the class that comes back. A reader announces its kind
 * to the shared Collector, then adds fields under it. Where the library would merge or skip
 * something, the file's own bytes are parsed instead. Carried works out which properties a newly
 * made tag has to hold, and TagsNotKept takes that set together with the views from before and
 * after the write.
 */
#include "trackfile/TagFields.h"

#include <fcntl.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/unknownframe.h>
#include <taglib/unsynchronizedlyricsframe.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <optional>

#include "trackfile/ApeItems.h"
#include "trackfile/AsfObjects.h"
#include "trackfile/FileBytes.h"
#include "trackfile/FlacBlocks.h"
#include "trackfile/Id3v2Splice.h"
#include "trackfile/Mp4Items.h"
#include "trackfile/TagLibFiles.h"

namespace trackfile {

namespace {

// Translations are looked up under this context string, so changing it would leave the messages
// below untranslated.
QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::TagFields", text);
}

// The size is passed along, so zero bytes inside a picture or an unknown frame do not cut the copy
// short.
QByteArray Bytes(const TagLib::ByteVector& v) {
  return QByteArray(v.data(), v.size());
}
// `true` asks the library for UTF-8; its default is Latin-1, which cannot hold most scripts.
QByteArray Utf8(const TagLib::String& s) {
  return QByteArray::fromStdString(s.to8Bit(true));
}
QString Text(const TagLib::String& s) {
  return QString::fromStdString(s.to8Bit(true));
}

// The library keeps property names in upper case, which is why later code can look for LYRICS by
// an exact match.
TagProperties Properties(const TagLib::PropertyMap& map) {
  TagProperties out;
  for (const auto& [key, values] : map) {
    QStringList list;
    for (const TagLib::String& v : values) list.append(Text(v));
    out.insert(Text(key), list);
  }
  return out;
}
QStringList Unsupported(const TagLib::PropertyMap& map) {
  QStringList out;
  for (const TagLib::String& s : map.unsupportedData()) out.append(Text(s));
  return out;
}

// Kind has to come before Add or Props: both file what they get under the kind named last. The
// view is borrowed and must outlive the collector.
class Collector {
 public:
  explicit Collector(TagView* view) : view_(view) {}
  // Kinds are appended in the order they are read and without a check for repeats. TagsNotKept
  // relies on that order to see a tag that moved, so a reader that meets several blocks of one
  // sort has to give each its own name.
  void Kind(const QString& kind) {
    kind_ = kind;
    view_->kinds.append(kind);
  }
  void Add(const QString& name, const QByteArray& value, bool lyrics = false) {
    view_->fields.append({kind_, name, value, lyrics});
  }
  // Props replaces what was stored for the current kind, so it is called once for a kind.
  void Props(const TagLib::PropertyMap& map) {
    view_->properties.insert(kind_, Properties(map));
    view_->unsupported.insert(kind_, Unsupported(map));
  }

 private:
  TagView* view_;
  QString kind_;
};

// An ID3v2 frame as the tag library reads it: its ID with what tells frames of one ID apart, and its
// contents; the first lyrics frame is the one a write changes.
void Id3v2Fields(const TagLib::ID3v2::Tag& tag, Collector& c) {
  namespace F = TagLib::ID3v2;
  c.Kind(QStringLiteral("ID3v2"));
  bool lyricsSeen = false;
  for (F::Frame* frame : tag.frameList()) {
    QString name = QString::fromLatin1(Bytes(frame->frameID()));
    QByteArray value;
    bool lyrics = false;
    // This cast must come before the one for plain text frames: a user text frame is derived from
    // them and would match there, losing its description. With it, a TXXX frame described as MOOD
    // is named TXXX/MOOD, distinct from its siblings.
    if (auto* user = dynamic_cast<F::UserTextIdentificationFrame*>(frame)) {
      name += u'/' + Text(user->description());
      value = Utf8(user->fieldList().toString(TagLib::String("\n")));
    } else if (auto* text = dynamic_cast<F::TextIdentificationFrame*>(frame)) {
      value = Utf8(text->fieldList().toString(TagLib::String("\n")));
    } else if (auto* comment = dynamic_cast<F::CommentsFrame*>(frame)) {
      name += u'/' + QString::fromLatin1(Bytes(comment->language())) + u'/' + Text(comment->description());
      value = Utf8(comment->text());
    } else if (auto* words = dynamic_cast<F::UnsynchronizedLyricsFrame*>(frame)) {
      name += u'/' + QString::fromLatin1(Bytes(words->language())) + u'/' + Text(words->description());
      value = Utf8(words->text());
      // A second lyrics frame gets false here, so TagsNotKept compares it like any other field and
      // a write that touches it is noticed.
      lyrics = !lyricsSeen;
      lyricsSeen = true;
    } else if (auto* picture = dynamic_cast<F::AttachedPictureFrame*>(frame)) {
      name += u'/' + QString::number(int(picture->type())) + u'/' + Text(picture->description());
      // The zero byte marks where the MIME type ends and the picture begins.
      value = Utf8(picture->mimeType()) + '\0' + Bytes(picture->picture());
    } else if (auto* unknown = dynamic_cast<F::UnknownFrame*>(frame)) {
      value = Bytes(unknown->data());
    } else {
      // Rendered by the one library both ways: its fields, without the frame's header.
      const TagLib::ByteVector rendered = frame->render();
      // size() counts the contents without the header. If 35 bytes are rendered and size() is 25,
      // mid(10) drops the ten bytes of the header.
      value = Bytes(rendered.mid(rendered.size() - frame->size()));
    }
    c.Add(name, value, lyrics);
  }
  c.Props(tag.properties());
}

// The ID3v2 tag at the file's start in the form it goes on in (as other readers read it), or nothing.
bool FrontId3v2Fields(const QString& path, Collector& c) {
  const std::optional<Id3v2Splice::RawTag> raw = Id3v2Splice::Parse(ReadId3v2Head(path), nullptr);
  // Both failures return before anything reaches the collector, so the caller can still read the
  // library's own tag without the kind being listed twice.
  if (!raw) return false;
  ParsedId3v2 parsed(raw->bytes);
  if (!parsed.Tag()) return false;
  Id3v2Fields(*parsed.Tag(), c);
  return true;
}

// All seven fields are added even when empty or zero, and none counts as lyrics, so any change in
// this tag is reported.
void Id3v1Fields(const TagLib::ID3v1::Tag& tag, Collector& c) {
  c.Kind(QStringLiteral("ID3v1"));
  c.Add(QStringLiteral("title"), Utf8(tag.title()));
  c.Add(QStringLiteral("artist"), Utf8(tag.artist()));
  c.Add(QStringLiteral("album"), Utf8(tag.album()));
  c.Add(QStringLiteral("year"), QByteArray::number(tag.year()));
  c.Add(QStringLiteral("comment"), Utf8(tag.comment()));
  c.Add(QStringLiteral("track"), QByteArray::number(tag.track()));
  c.Add(QStringLiteral("genre"), Utf8(tag.genre()));
  c.Props(tag.properties());
}

// An APE tag's items as the tag library reads them (by name), or, where the program writes the tag itself,
// as the file holds them, in their order.
void ApeFields(const TagLib::APE::Tag& tag, Collector& c, const QString& path = QString()) {
  c.Kind(QStringLiteral("APE"));
  // APE item keys are case-insensitive, so Lyrics and LYRICS are the same item.
  const auto lyrics = [](const QString& key) {
    return key.compare(QStringLiteral("LYRICS"), Qt::CaseInsensitive) == 0;
  };
  QByteArray raw;
  // Without a path, or when the file cannot be opened, `raw` stays empty and the library's view of
  // the items is used below.
  if (const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ApeItems::Read(fd, kReadBudget, &raw);
    ::close(fd);
  }
  if (raw.isEmpty()) {
    for (const auto& [key, item] : tag.itemListMap()) c.Add(Text(key), Bytes(item.render()), lyrics(Text(key)));
  } else {
    for (const ApeItems::Item& item : ApeItems::Items(raw)) {
      const QString key = QString::fromLatin1(item.key);
      // The flags go in front of the value so that a change in them alone shows: flags 2 with the
      // value abc gives 2:abc, which differs from 0:abc.
      c.Add(key, QByteArray::number(item.flags) + ':' + item.value, lyrics(key));
    }
  }
  c.Props(tag.properties());
}

void XiphFields(const TagLib::Ogg::XiphComment& tag, Collector& c) {
  c.Kind(Tr("Ogg comment"));
  c.Add(QStringLiteral("vendor"), Utf8(tag.vendorID()));
  // Several values under one name become several fields in their order, and each LYRICS value is
  // marked, not just the first.
  for (const auto& [key, values] : tag.fieldListMap())
    for (const TagLib::String& value : values) c.Add(Text(key), Utf8(value), Text(key) == QStringLiteral("LYRICS"));
  // The library offers pictureList() only on a non-const comment; nothing is changed through the
  // cast.
  for (const TagLib::FLAC::Picture* picture : const_cast<TagLib::Ogg::XiphComment&>(tag).pictureList())
    c.Add(QStringLiteral("picture"), Bytes(picture->render()));
  c.Props(tag.properties());
}

// Every attribute of an ASF header in its object and its place, read by the program: the tag library
// gathers the values of one name from all the objects, and reads an empty string as no string.
bool AsfFields(const QString& path, const TagLib::ASF::Tag& tag, Collector& c, QString* why) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Tr("the file could not be read");
    return false;
  }
  QByteArray header;
  const AsfObjects::Layout layout = AsfObjects::Read(fd, kReadBudget, &header);
  ::close(fd);
  if (!layout.Readable()) {
    *why = layout.damage;
    return false;
  }
  // The kind is named only once the header has proved readable, so a failed read leaves no empty
  // ASF tag in the view.
  c.Kind(QStringLiteral("ASF"));
  bool lyricsSeen = false;
  // Where an attribute sits is made part of its value. Holder 1, language 0, stream 2 and type 3
  // give 1/0/2/3: before the bytes, so an attribute moved to another object compares as changed.
  for (const AsfObjects::Attribute& a : AsfObjects::Attributes(header)) {
    const bool lyrics =
        !lyricsSeen && a.name == QStringLiteral("WM/Lyrics") && a.holder != AsfObjects::Holder::ContentDescription;
    lyricsSeen = lyricsSeen || lyrics;
    // Its object, language and stream, and its type, with its bytes as stored.
    c.Add(a.name,
          QByteArray::number(int(a.holder)) + '/' + QByteArray::number(a.language) + '/' +
              QByteArray::number(a.stream) + '/' + QByteArray::number(a.type) + ':' + a.value,
          lyrics);
  }
  c.Props(tag.properties());
  return true;
}

// Every comment and picture block of a FLAC file, read by the program: the tag library sees only the
// first comment block.
bool FlacFields(const QString& path, qint64 start, const TagLib::FLAC::File& file, Collector& c, QString* why) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Tr("the file could not be read");
    return false;
  }
  const FlacBlocks::Layout layout = FlacBlocks::Read(fd, start, kReadBudget);
  // A failure is remembered and not returned at once: the blocks that can be listed still are, and
  // the reason is given at the end.
  bool ok = layout.Readable();
  int comments = 0;
  QMap<int, int> ofType;  // blocks of each other type so far
  for (const FlacBlocks::Block& block : layout.blocks) {
    // Blocks skipped here never enter the view, so padding may shrink or vanish in a write without
    // being reported.
    if (block.type == FlacBlocks::StreamInfo || block.type == FlacBlocks::Padding || block.type == 3) continue;
    QByteArray data(block.size, '\0');
    qint64 got = 0;
    // A block's contents start after its four-byte header: a block at offset 42 is read from 46.
    if (FileBytes::ReadAt(fd, data.data(), data.size(), block.offset + 4, &got) != 0 || got != data.size()) ok = false;
    if (block.type == FlacBlocks::VorbisComment) {
      ++comments;
      c.Kind(Tr("FLAC comment block %1").arg(comments));
      QByteArray vendor;
      QList<QByteArray> fields;
      FlacBlocks::CommentFields(data, &vendor, &fields);
      c.Add(QStringLiteral("vendor"), vendor);
      for (const QByteArray& f : fields) {
        // Names are case-insensitive in Vorbis comments, hence the upper case. The split is at the
        // first equals sign, so title=A=B gives TITLE and A=B; with no sign, indexOf is -1 and
        // mid(0) keeps the whole field as the value.
        const QString name = QString::fromUtf8(f.left(f.indexOf('='))).toUpper();
        c.Add(name, f.mid(f.indexOf('=') + 1), comments == 1 && name == QStringLiteral("LYRICS"));
      }
      if (comments == 1 && const_cast<TagLib::FLAC::File&>(file).xiphComment())
        c.Props(const_cast<TagLib::FLAC::File&>(file).xiphComment()->properties());
    } else {
      // Named by its type and its place among the blocks of that type: the comment block before it may
      // grow and move it.
      c.Kind(Tr("FLAC %1 block %2").arg(FlacBlocks::BlockName(block.type)).arg(++ofType[block.type]));
      c.Add(QStringLiteral("data"), data);
    }
  }
  ::close(fd);
  if (!ok) *why = layout.damage.isEmpty() ? Tr("the file could not be read") : layout.damage;
  return ok;
}

bool Mp4Fields(const QString& path, Collector& c, QString* why) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Tr("the file could not be read");
    return false;
  }
  const Mp4Items::Layout layout = Mp4Items::Read(fd, kReadBudget);
  QByteArray moov;
  if (layout.Readable()) {
    moov.resize(layout.moovSize);
    qint64 got = 0;
    // Clearing a partly read box lets the one check below cover both an unreadable layout and a
    // short read.
    if (FileBytes::ReadAt(fd, moov.data(), moov.size(), layout.moov, &got) != 0 || got != moov.size()) moov.clear();
  }
  ::close(fd);
  if (moov.isEmpty()) {
    *why = layout.damage.isEmpty() ? Tr("the file could not be read") : layout.damage;
    return false;
  }
  const QList<QByteArray> items = Mp4Items::Items(moov);
  // A file without items is read successfully but gets no MP4 kind, so a tag written later counts
  // as new.
  if (items.isEmpty()) return true;
  c.Kind(QStringLiteral("MP4"));
  for (const QByteArray& item : items) {
    // An item starts with four bytes of size, then four of type, which serve as its name.
    QString name = QString::fromLatin1(item.mid(4, 4));
    if (item.mid(4, 4) == "----") name += u'/' + QString::fromLatin1(item.mid(8));  // mean and name within
    c.Add(name, item, item.mid(4, 4) == "\251lyr");
  }
  return true;
}

}  // namespace

TagView ReadTagView(const QString& path, AudioKind kind) {
  TagView view;
  Collector c(&view);
  const AudioFileStart start = ReadAudioFileStart(path, kind);
  // The tag in front is added to the budget, so a large one does not use up what the rest of the
  // tags need. The stream is declared before the file that reads through it, and so is destroyed
  // after it.
  BoundedStream stream(path, kReadBudget + start.id3v2Size);
  const std::unique_ptr<TagLib::File> file = OpenTagFile(&stream, kind);
  if (!file || !file->isValid()) {
    view.unreadable = Tr("the tags could not be read");
    return view;
  }
  QString why;
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get())) {
    // The program's own parse of the front tag is preferred; the library's version is used only
    // when that yields nothing.
    if (mpeg->hasID3v2Tag() && !FrontId3v2Fields(path, c)) Id3v2Fields(*mpeg->ID3v2Tag(), c);
    if (mpeg->hasAPETag()) ApeFields(*mpeg->APETag(), c);
    if (mpeg->hasID3v1Tag()) Id3v1Fields(*mpeg->ID3v1Tag(), c);
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file.get())) {
    if (!FlacFields(path, start.id3v2Size, *flac, c, &why)) view.unreadable = why;
    if (flac->hasID3v1Tag()) Id3v1Fields(*flac->ID3v1Tag(), c);
  } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file.get())) {
    // A tag in front, which the library skips as it reads the file.
    if (start.id3v2Size > 0) FrontId3v2Fields(path, c);
    if (ape->hasAPETag()) ApeFields(*ape->APETag(), c, path);
    if (ape->hasID3v1Tag()) Id3v1Fields(*ape->ID3v1Tag(), c);
  } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(file.get())) {
    if (wv->hasAPETag()) ApeFields(*wv->APETag(), c, path);
    if (wv->hasID3v1Tag()) Id3v1Fields(*wv->ID3v1Tag(), c);
  } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file.get())) {
    if (!AsfFields(path, *asf->tag(), c, &why)) view.unreadable = why;
  } else if (dynamic_cast<TagLib::Ogg::File*>(file.get())) {
    // The tag is checked as well as the file: when it is not a Xiph comment, no fields are added.
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag())) XiphFields(*xiph, c);
  } else if (kind == AudioKind::Mp4) {
    if (!Mp4Fields(path, c, &why)) view.unreadable = why;
  }
  // Asked last, after the readers that may draw on the stream; its message replaces any reason set
  // above.
  if (stream.Exhausted()) view.unreadable = Tr("the tags are too large to read");
  return view;
}

// The order of `from` decides conflicts: with ID3v2 before APE and a TITLE in both, the ID3v2
// title is taken. Kinds the view lacks are skipped, lyrics are left out, and `left`, which may be
// null, receives what the library could not express as properties.
TagProperties Carried(const TagView& view, const QStringList& from, QStringList* left) {
  TagProperties out;
  for (const QString& kind : from) {
    if (!view.kinds.contains(kind)) continue;
    for (auto it = view.properties[kind].cbegin(); it != view.properties[kind].cend(); ++it)
      if (it.key() != QStringLiteral("LYRICS") && !out.contains(it.key())) out.insert(it.key(), it.value());
    for (const QString& field : view.unsupported.value(kind))
      if (left) left->append(field);
  }
  return out;
}

// Answers the first loss found as a message, or an empty string when there is none. Fields marked
// as lyrics are left out of the comparison, since the write is meant to change them.
QString TagsNotKept(const TagView& before, const TagView& after, const TagProperties& carried) {
  const auto fieldsOf = [](const TagView& v, const QString& kind) {
    QList<TagField> out;
    for (const TagField& f : v.fields)
      if (f.tag == kind && !f.lyrics) out.append(f);
    return out;
  };
  QStringList kept;  // the kinds of both, in the old file's order
  for (const QString& kind : before.kinds) {
    if (!after.kinds.contains(kind)) return Tr("the write would drop the %1 tag").arg(kind);
    kept.append(kind);
    const QList<TagField> was = fieldsOf(before, kind), now = fieldsOf(after, kind);
    if (was == now) continue;
    qsizetype i = 0;
    while (i < was.size() && i < now.size() && was[i] == now[i]) ++i;
    // `i` stops at the first difference. If the old fields are TIT2 and TPE1 and the new ones add
    // TALB, it stops at 2, past the old list, so TALB is named from the new one; the lists differ,
    // so one of them has a field there.
    return Tr("the write would change %1 in the %2 tag").arg(i < was.size() ? was[i].name : now[i].name, kind);
  }
  // A tag moved among the others (a picture block put before the comment block, say).
  QStringList order = after.kinds;
  // New kinds are taken out first, so a tag inserted between two old ones does not count as a
  // move. Old kinds A, B against new B, C, A leave B, A, and A is reported.
  order.removeIf([&](const QString& kind) { return !kept.contains(kind); });
  for (qsizetype i = 0; i < kept.size(); ++i)
    if (order.value(i) != kept[i]) return Tr("the write would move the %1 tag").arg(kept[i]);
  for (const QString& kind : after.kinds) {
    if (before.kinds.contains(kind)) continue;
    TagProperties held = after.properties.value(kind);
    held.remove(QStringLiteral("LYRICS"));
    // With nothing carried, a new tag passes only if it holds no properties besides lyrics. Past
    // this check, a missing or differing property is named first; if all carried ones match, the
    // tag must hold extra ones.
    if (held == carried) continue;
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
      if (held.value(it.key()) != it.value())
        return Tr("the new %1 tag would not hold %2 as the file's other tags do").arg(kind, it.key());
    return Tr("the new %1 tag would hold more than the file's other tags do").arg(kind);
  }
  return QString();
}

}  // namespace trackfile
