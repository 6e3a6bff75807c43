#include "trackfile/tags/TagFields.h"

#include <fcntl.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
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
#include <algorithm>
#include <cstring>
#include <optional>

#include "trackfile/journal/FileBytes.h"
#include "trackfile/tags/ApeItems.h"
#include "trackfile/tags/AsfObjects.h"
#include "trackfile/tags/FlacBlocks.h"
#include "trackfile/tags/Id3v2Frames.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/Mp4Items.h"
#include "trackfile/tags/OggPages.h"
#include "trackfile/tags/RiffChunks.h"
#include "trackfile/tags/ShownText.h"
#include "trackfile/tags/TagLibFiles.h"
#include "trackfile/tags/TrailingTags.h"

namespace trackfile {

namespace {

QString Tr(const char* text) {
  return QCoreApplication::translate("trackfile::TagFields", text);
}

// A field's name as the user is told it: the program's own English words for the fields of an ID3v1 tag and
// the parts of other tags in the user's language; a frame's ID or an item's key as the file holds it, for
// a tagger shows them so.
QString Named(const QString& name) {
  static const char* const kWords[] = {QT_TRANSLATE_NOOP("trackfile::TagFields", "title"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "artist"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "album"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "year"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "comment"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "track"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "genre"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "vendor"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "data"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "tag"),
                                       QT_TRANSLATE_NOOP("trackfile::TagFields", "version and flags")};
  for (const char* word : kWords)
    if (name == QLatin1String(word)) return Tr(word);
  return name;
}

QByteArray Bytes(const TagLib::ByteVector& v) {
  return QByteArray(v.data(), v.size());
}
QByteArray Utf8(const TagLib::String& s) {
  return QByteArray::fromStdString(s.to8Bit(true));
}
QString Text(const TagLib::String& s) {
  return QString::fromStdString(s.to8Bit(true));
}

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

// A text stored in UTF-16, little-endian, as ASF keeps it, without its terminator.
QString Utf16Text(const QByteArray& value) {
  QString text;
  for (qsizetype i = 0; i + 1 < value.size(); i += 2)
    text.append(QChar(char16_t(quint8(value.at(i)) | quint8(value.at(i + 1)) << 8)));
  while (text.endsWith(QChar(u'\0'))) text.chop(1);
  return text;
}

// The fields of a comment that hold lyrics for its readers.
bool IsXiphLyrics(const QString& name) {
  return name.compare(QStringLiteral("LYRICS"), Qt::CaseInsensitive) == 0 ||
         name.compare(QStringLiteral("UNSYNCEDLYRICS"), Qt::CaseInsensitive) == 0;
}

class Collector {
 public:
  explicit Collector(TagView* view) : view_(view) {}
  void Kind(const QString& kind) {
    kind_ = kind;
    view_->kinds.append(kind);
  }
  void Add(const QString& name, const QByteArray& value, bool lyrics = false) {
    view_->fields.append({kind_, name, value, lyrics});
  }
  // What a field the program recognises as lyrics holds.
  void Lyrics(const QString& text) { view_->lyrics.append(text); }
  void Props(const TagLib::PropertyMap& map) {
    view_->properties.insert(kind_, Properties(map));
    view_->unsupported.insert(kind_, Unsupported(map));
  }
  // Properties read by the program where the library's reading is not what players show.
  void Props(const TagProperties& properties, const QStringList& unsure) {
    view_->properties.insert(kind_, properties);
    view_->unsure.insert(kind_, unsure);
  }

 private:
  TagView* view_;
  QString kind_;
};

// An ID3v2 tag as other readers read it: its frames in the form they go on in (an ID3v2.2 tag's in its
// later version), each named by its ID with what tells frames of one ID apart, its bytes whole. Where
// readers take the file's lyrics from it (`lyricsHere`: not the tag in front of a FLAC or Monkey's Audio
// file), its lyrics frames (Id3v2Frames::FindLyrics) are those a write changes.
void Id3v2Fields(const Id3v2Splice::RawTag& tag, Collector& c, bool lyricsHere,
                 const QString& kind = QStringLiteral("ID3v2")) {
  c.Kind(kind);
  const Id3v2Frames::Lyrics lyrics = lyricsHere ? Id3v2Frames::FindLyrics(tag) : Id3v2Frames::Lyrics();
  for (qsizetype i = 0; i < tag.frames.size(); ++i) {
    const Id3v2Splice::RawFrame& frame = tag.frames[i];
    QString name = QString::fromLatin1(frame.id);
    const std::optional<QByteArray> contents = Id3v2Frames::Contents(tag, frame);
    if (contents && (frame.id == "TXXX" || frame.id == "WXXX")) {
      if (const auto user = Id3v2Frames::UserText(*contents)) name += u'/' + user->description;
    } else if (contents && (frame.id == "COMM" || frame.id == "USLT")) {
      if (const auto words = Id3v2Frames::LanguageText(*contents))
        name += u'/' + QString::fromLatin1(words->language) + u'/' + words->description;
    }
    const bool isLyrics = i == lyrics.frame || lyrics.others.contains(i);
    if (isLyrics && contents) {
      const auto words = frame.id == "USLT" ? Id3v2Frames::LanguageText(*contents) : Id3v2Frames::UserText(*contents);
      if (words) c.Lyrics(words->text);
    }
    c.Add(name, tag.Frame(frame), isLyrics);
  }
  ParsedId3v2 parsed(tag);
  TagProperties properties = Properties(parsed.Tag()->properties());
  QStringList unsure;
  // A text frame said to be Latin-1 may hold another encoding's bytes (a Japanese tagger's): its
  // property as the player showed it.
  for (qsizetype i = 0; i < tag.frames.size(); ++i) {
    const std::optional<QByteArray> contents = Id3v2Frames::Contents(tag, tag.frames[i]);
    if (!tag.frames[i].id.startsWith('T') || !contents || contents->isEmpty() || contents->at(0) != '\0') continue;
    const TagLib::PropertyMap read = FrameProperties(tag, tag.frames[i]);
    if (read.size() != 1) continue;
    const QString key = Text(read.begin()->first);
    QList<QByteArray> values = contents->mid(1).split('\0');
    if (tag.frames[i].id == "TXXX") values.removeFirst();  // its description
    while (values.size() > 1 && values.last().isEmpty()) values.removeLast();
    QStringList shown;
    bool sure = true;
    for (const QByteArray& value : values) {
      const std::optional<QString> text = ShownText::Sure(value);
      sure = sure && text;
      shown.append(text.value_or(QString::fromLatin1(value)));
    }
    if (!sure) unsure.append(key);
    if (properties.value(key).size() == shown.size()) properties.insert(key, shown);
  }
  c.Props(parsed.Tag()->properties());
  c.Props(properties, unsure);
}

// The tag in front of a FLAC or Monkey's Audio file, which a write leaves as it is, is held byte for byte
// where it cannot be read so.
bool FrontId3v2Fields(const QString& path, Collector& c, QString* why, bool lyricsHere) {
  const QByteArray head = ReadId3v2Head(path);
  const std::optional<Id3v2Splice::RawTag> raw = Id3v2Splice::ParseToWrite(head, why);
  if (raw) {
    Id3v2Fields(*raw, c, lyricsHere);
  } else if (!lyricsHere) {
    c.Kind(QStringLiteral("ID3v2"));
    c.Add(QStringLiteral("tag"), head);
  }
  return raw || !lyricsHere;
}

// An ID3v1 tag's fields as the tag library reads them; what a new tag carries of them read from its bytes
// (`raw`, 128) as the user's player showed them (ShownText): a field whose bytes are of no sure encoding
// is carried as those bytes read as Latin-1 where a tag can keep them so, and named in `unsure`.
void Id3v1Fields(const TagLib::ID3v1::Tag& tag, const QByteArray& raw, Collector& c) {
  c.Kind(QStringLiteral("ID3v1"));
  c.Add(QStringLiteral("title"), Utf8(tag.title()));
  c.Add(QStringLiteral("artist"), Utf8(tag.artist()));
  c.Add(QStringLiteral("album"), Utf8(tag.album()));
  c.Add(QStringLiteral("year"), QByteArray::number(tag.year()));
  c.Add(QStringLiteral("comment"), Utf8(tag.comment()));
  c.Add(QStringLiteral("track"), QByteArray::number(tag.track()));
  c.Add(QStringLiteral("genre"), Utf8(tag.genre()));
  TagProperties carried;
  QStringList unsure;
  // Each field whole, as readers show it (a comment's leading blank too): only the padding after it goes.
  const auto text = [&](const char* key, qsizetype at, qsizetype size) {
    QByteArray bytes = raw.mid(at, size);
    bytes.truncate(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0'));
    while (bytes.endsWith(' ')) bytes.chop(1);
    if (bytes.isEmpty()) return;
    // A year readers show as four digits ("0000" as it stands); one they show otherwise ("   3", which
    // one shows as 0003 and another as it stands) would be no date in a new tag, and is left out.
    if (std::strcmp(key, "DATE") == 0 &&
        (bytes.size() != 4 || !std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c >= '0' && c <= '9'; })))
      return;
    const std::optional<QString> sure = ShownText::Sure(bytes);
    carried.insert(QString::fromLatin1(key), {sure.value_or(QString::fromLatin1(bytes))});
    if (!sure) unsure.append(QString::fromLatin1(key));
  };
  if (raw.size() == 128) {
    const bool v11 = raw.at(125) == '\0' && raw.at(126) != '\0';
    text("TITLE", 3, 30);
    text("ARTIST", 33, 30);
    text("ALBUM", 63, 30);
    text("DATE", 93, 4);
    text("COMMENT", 97, v11 ? 28 : 30);
    if (v11) carried.insert(QStringLiteral("TRACKNUMBER"), {QString::number(quint8(raw.at(126)))});
    if (!tag.genre().isEmpty()) carried.insert(QStringLiteral("GENRE"), {Text(tag.genre())});
  }
  c.Props(carried, unsure);
}

// An APE tag's items as the tag library reads them (by name), or, where the program writes the tag itself,
// as the file holds them, in their order.
void ApeFields(const TagLib::APE::Tag& tag, Collector& c, const QString& path = QString()) {
  c.Kind(QStringLiteral("APE"));
  const auto lyrics = [](const QString& key) {
    return key.compare(QStringLiteral("LYRICS"), Qt::CaseInsensitive) == 0;
  };
  QByteArray raw;
  if (const int fd = path.isEmpty() ? -1 : ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ApeItems::Read(fd, kReadBudget, &raw);
    ::close(fd);
  }
  if (raw.isEmpty()) {
    for (const auto& [key, item] : tag.itemListMap()) {
      if (lyrics(Text(key))) c.Lyrics(Text(item.toString()));
      c.Add(Text(key), Bytes(item.render()), lyrics(Text(key)));
    }
  } else {
    for (const ApeItems::Item& item : ApeItems::Items(raw)) {
      const QString key = QString::fromLatin1(item.key);
      if (lyrics(key)) c.Lyrics(QString::fromUtf8(item.value));
      c.Add(key, QByteArray::number(item.flags) + ':' + item.value, lyrics(key));
    }
  }
  c.Props(tag.properties());
}

// An Ogg stream's comment entries as the file holds them, in order, read by the program: the tag library
// gathers them by name, makes an old-style cover field a picture, and drops an entry without "=".
bool XiphFields(const QString& path, const TagLib::Ogg::XiphComment& tag, Collector& c, QString* why) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = Tr("the file could not be read");
    return false;
  }
  const OggPages::Layout layout = OggPages::Read(fd, kReadBudget);
  ::close(fd);
  QByteArray vendor;
  QList<QByteArray> fields;
  if (!layout.Readable() || layout.comment < 0 ||
      !OggPages::CommentFields(layout.codec, layout.packets.at(layout.comment), &vendor, &fields)) {
    *why = layout.damage.isEmpty() ? Tr("the tags could not be read") : layout.damage;
    return false;
  }
  c.Kind(Tr("Ogg comment"));
  c.Add(QStringLiteral("vendor"), vendor);
  for (const QByteArray& f : fields) {
    const qsizetype eq = f.indexOf('=');
    const QString name = eq < 0 ? QString() : QString::fromUtf8(f.left(eq)).toUpper();
    const bool lyrics = IsXiphLyrics(name);
    if (lyrics) c.Lyrics(QString::fromUtf8(f.mid(eq + 1)));
    c.Add(name, eq < 0 ? f : f.mid(eq + 1), lyrics);
  }
  c.Props(tag.properties());
  return true;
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
  c.Kind(QStringLiteral("ASF"));
  for (const AsfObjects::Attribute& a : AsfObjects::Attributes(header)) {
    // Every value readers show of it, in whichever object.
    const bool lyrics = a.name == QStringLiteral("WM/Lyrics") && a.holder != AsfObjects::Holder::ContentDescription;
    if (lyrics) c.Lyrics(Utf16Text(a.value));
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
  bool ok = layout.Readable();
  int comments = 0;
  QMap<int, int> ofType;  // blocks of each other type so far
  for (const FlacBlocks::Block& block : layout.blocks) {
    if (block.type == FlacBlocks::StreamInfo || block.type == FlacBlocks::Padding || block.type == 3) continue;
    QByteArray data(block.size, '\0');
    qint64 got = 0;
    if (FileBytes::ReadAt(fd, data.data(), data.size(), block.offset + 4, &got) != 0 || got != data.size()) ok = false;
    if (block.type == FlacBlocks::VorbisComment) {
      ++comments;
      c.Kind(Tr("FLAC comment block %1").arg(comments));
      QByteArray vendor;
      QList<QByteArray> fields;
      FlacBlocks::CommentFields(data, &vendor, &fields);
      c.Add(QStringLiteral("vendor"), vendor);
      for (const QByteArray& f : fields) {
        const QString name = QString::fromUtf8(f.left(f.indexOf('='))).toUpper();
        const bool lyrics = IsXiphLyrics(name);
        if (lyrics) c.Lyrics(QString::fromUtf8(f.mid(f.indexOf('=') + 1)));
        c.Add(name, f.mid(f.indexOf('=') + 1), lyrics);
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
    if (FileBytes::ReadAt(fd, moov.data(), moov.size(), layout.moov, &got) != 0 || got != moov.size()) moov.clear();
  }
  ::close(fd);
  if (moov.isEmpty()) {
    *why = layout.damage.isEmpty() ? Tr("the file could not be read") : layout.damage;
    return false;
  }
  const QList<QByteArray> items = Mp4Items::Items(moov);
  if (items.isEmpty()) return true;
  c.Kind(QStringLiteral("MP4"));
  for (const QByteArray& item : items) {
    QString name = QString::fromLatin1(item.mid(4, 4));
    if (item.mid(4, 4) == "----") name += u'/' + QString::fromLatin1(item.mid(8));  // mean and name within
    const bool lyrics = item.mid(4, 4) == "\251lyr";
    // The text of its data box: size, "data", type and locale, then the text.
    if (lyrics) c.Lyrics(item.mid(12, 4) == "data" ? QString::fromUtf8(item.mid(24)) : QString());
    c.Add(name, item, lyrics);
  }
  return true;
}

QByteArray LastBytes(const QString& path, qint64 n) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() < n || !f.seek(f.size() - n)) return QByteArray();
  return f.read(n);
}

// The tags an MP3 or FLAC file ends with, in the file's order, as the program reads them: an APE tag item by item
// (its lyrics item the one a write clears), a Lyrics3v2 block field by field (its lyrics and the field
// that tells of them), an ID3v1 tag.
bool TrailingFields(const QString& path, qint64 audioStart, const TagLib::ID3v1::Tag* id3v1,
                    const TagLib::APE::Tag* apeTag, Collector& c, QString* why) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    *why = Tr("the file could not be read");
    return false;
  }
  const auto read = [&f](qint64 at, qint64 n) { return f.seek(at) ? f.read(n) : QByteArray(); };
  const TrailingTags::Tail tail = TrailingTags::Find(read, f.size(), audioStart);
  if (!tail.damage.isEmpty()) {
    *why = tail.damage;
    return false;
  }
  for (const TrailingTags::Piece& piece : tail.pieces) {
    const QByteArray bytes = read(piece.offset, piece.size);
    if (piece.kind == TrailingTags::Kind::Id3v1) {
      if (id3v1) Id3v1Fields(*id3v1, bytes, c);
      continue;
    }
    const bool ape = piece.kind == TrailingTags::Kind::Ape;
    c.Kind(ape ? QStringLiteral("APE") : QStringLiteral("Lyrics3v2"));
    quint32 version = 0, flags = 0;
    if (ape) TrailingTags::ApeItems(bytes, &version, &flags);
    if (ape) c.Add(QStringLiteral("version and flags"), QByteArray::number(version) + ' ' + QByteArray::number(flags));
    for (const TrailingTags::Field& field : ape ? TrailingTags::ApeItems(bytes) : TrailingTags::Lyrics3Fields(bytes)) {
      const bool lyrics = TrailingTags::IsLyrics(piece.kind, field.name);
      if (lyrics) c.Lyrics(ape ? QString::fromUtf8(field.value) : ShownText::AsShown(field.value));
      c.Add(QString::fromLatin1(field.name), field.stored, lyrics || (!ape && field.name == "IND"));
    }
    if (ape && apeTag) c.Props(apeTag->properties());
  }
  return true;
}

// The ID3v2 tag of a WAV or AIFF file's ID3 chunk, where readers take its lyrics from.
bool ChunkId3v2Fields(const QString& path, Collector& c, QString* why) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const RiffChunks::Layout layout = RiffChunks::Read(fd, kReadBudget);
  const QByteArray tag = layout.Readable() ? RiffChunks::Id3Tag(fd, layout) : QByteArray();
  ::close(fd);
  if (!layout.Readable()) {
    *why = layout.damage;
    return false;
  }
  // An empty ID3 chunk holds no tag.
  if (layout.id3 < 0 || layout.chunks[layout.id3].size == 0) return true;
  const std::optional<Id3v2Splice::RawTag> raw = Id3v2Splice::ParseToWrite(tag, why);
  if (raw) Id3v2Fields(*raw, c, true);
  return bool(raw);
}

}  // namespace

TagView ReadTagView(const QString& path, AudioKind kind) {
  TagView view;
  Collector c(&view);
  if (kind == AudioKind::Wave || kind == AudioKind::Aiff) {
    if (!ChunkId3v2Fields(path, c, &view.unreadable) && view.unreadable.isEmpty())
      view.unreadable = Tr("the tags could not be read");
    return view;
  }
  const AudioFileStart start = ReadAudioFileStart(path, kind);
  BoundedStream stream(path, kReadBudget + start.id3v2Size);
  const std::unique_ptr<TagLib::File> file = OpenTagFile(&stream, kind);
  if (!file || !file->isValid()) {
    view.unreadable = Tr("the tags could not be read");
    return view;
  }
  QString why;
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.get())) {
    if (start.id3v2Size > 0 && !FrontId3v2Fields(path, c, &why, true)) view.unreadable = why;
    // The tags that follow the first one, whose lyrics readers show too.
    int n = 1;
    for (const auto& [at, bytes] : ReadLaterId3v2(path, start.id3v2Size)) {
      const std::optional<Id3v2Splice::RawTag> raw = Id3v2Splice::ParseToWrite(bytes, &why);
      if (!raw) {
        view.unreadable = Tr("ID3v2 tag %1: %2").arg(++n).arg(why);
        break;
      }
      Id3v2Fields(*raw, c, true, Tr("ID3v2 %1").arg(++n));
    }
    if (!TrailingFields(path, start.id3v2Size, mpeg->hasID3v1Tag() ? mpeg->ID3v1Tag() : nullptr,
                        mpeg->hasAPETag() ? mpeg->APETag() : nullptr, c, &why))
      view.unreadable = why;
  } else if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(file.get())) {
    if (start.id3v2Size > 0 && !FrontId3v2Fields(path, c, &why, false)) view.unreadable = why;
    if (!FlacFields(path, start.id3v2Size, *flac, c, &why)) view.unreadable = why;
    // An APE tag some taggers add after the audio, which the tag library does not read, and an ID3v1 tag.
    if (!TrailingFields(path, start.id3v2Size, flac->hasID3v1Tag() ? flac->ID3v1Tag() : nullptr, nullptr, c, &why))
      view.unreadable = why;
  } else if (auto* ape = dynamic_cast<TagLib::APE::File*>(file.get())) {
    // A tag in front, which the library skips as it reads the file.
    if (start.id3v2Size > 0 && !FrontId3v2Fields(path, c, &why, false)) view.unreadable = why;
    if (ape->hasAPETag()) ApeFields(*ape->APETag(), c, path);
    if (ape->hasID3v1Tag()) Id3v1Fields(*ape->ID3v1Tag(), LastBytes(path, 128), c);
  } else if (auto* wv = dynamic_cast<TagLib::WavPack::File*>(file.get())) {
    if (wv->hasAPETag()) ApeFields(*wv->APETag(), c, path);
    if (wv->hasID3v1Tag()) Id3v1Fields(*wv->ID3v1Tag(), LastBytes(path, 128), c);
  } else if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file.get())) {
    if (!AsfFields(path, *asf->tag(), c, &why)) view.unreadable = why;
  } else if (dynamic_cast<TagLib::Ogg::File*>(file.get())) {
    if (auto* xiph = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag()); xiph && !XiphFields(path, *xiph, c, &why))
      view.unreadable = why;
  } else if (kind == AudioKind::Mp4) {
    if (!Mp4Fields(path, c, &why)) view.unreadable = why;
  }
  if (stream.Exhausted()) view.unreadable = Tr("the tags are too large to read");
  return view;
}

TagProperties Carried(const TagView& view, const QStringList& from, QStringList* left, bool asBytes) {
  TagProperties out;
  for (const QString& kind : from) {
    if (!view.kinds.contains(kind)) continue;
    for (auto it = view.properties[kind].cbegin(); it != view.properties[kind].cend(); ++it)
      if (it.key() != QStringLiteral("LYRICS") && !out.contains(it.key()) &&
          (asBytes || !view.unsure.value(kind).contains(it.key())))
        out.insert(it.key(), it.value());
    for (const QString& field : view.unsupported.value(kind))
      if (left) left->append(field);
  }
  return out;
}

QString TagsNotKept(const TagView& before, const TagView& after, const TagProperties& carried) {
  const auto fieldsOf = [](const TagView& v, const QString& kind) {
    QList<TagField> out;
    for (const TagField& f : v.fields)
      if (f.tag == kind && !f.lyrics) out.append(f);
    return out;
  };
  QStringList kept;  // the kinds of both, in the old file's order
  for (const QString& kind : before.kinds) {
    // A tag that held only lyrics (a Lyrics3v2 block) goes with them.
    if (!after.kinds.contains(kind) && fieldsOf(before, kind).isEmpty()) continue;
    if (!after.kinds.contains(kind)) return Tr("the write would drop the %1 tag").arg(kind);
    kept.append(kind);
    const QList<TagField> was = fieldsOf(before, kind), now = fieldsOf(after, kind);
    if (was == now) continue;
    qsizetype i = 0;
    while (i < was.size() && i < now.size() && was[i] == now[i]) ++i;
    return Tr("the write would change %1 in the %2 tag").arg(Named(i < was.size() ? was[i].name : now[i].name), kind);
  }
  // A tag moved among the others (a picture block put before the comment block, say).
  QStringList order = after.kinds;
  order.removeIf([&](const QString& kind) { return !kept.contains(kind); });
  for (qsizetype i = 0; i < kept.size(); ++i)
    if (order.value(i) != kept[i]) return Tr("the write would move the %1 tag").arg(kept[i]);
  for (const QString& kind : after.kinds) {
    if (before.kinds.contains(kind)) continue;
    TagProperties held = after.properties.value(kind);
    held.remove(QStringLiteral("LYRICS"));
    if (held == carried) continue;
    for (auto it = carried.cbegin(); it != carried.cend(); ++it)
      if (held.value(it.key()) != it.value())
        return Tr("the new %1 tag would not hold %2 as the file's other tags do").arg(kind, it.key());
    return Tr("the new %1 tag would hold more than the file's other tags do").arg(kind);
  }
  return QString();
}

}  // namespace trackfile
