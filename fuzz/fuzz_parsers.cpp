// One input, every parser: each site's first phase through the dispatcher (with an address of that
// site), each second phase, the generic extractor, the wiki markup, the text helpers, the
// charset search and the Uta-Net fields compared with the regular expressions they stand for, the
// codec's one-pass readings compared with their steps, the audio layouts the lyrics write check
// follows, and the headers the program writes lyrics into itself. A crash, a sanitizer report, a record
// marked ready without lyrics, a file whose audio differs from itself, lyrics that do not read back or a
// disagreement ends the run.

#include <sys/mman.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "../tests/sites/GenericExtractorSteps.h"
#include "sites/CharsetDeclaration.h"
#include "sites/modQV.h"
#include "trackfile/tags/ApeItems.h"
#include "trackfile/tags/AsfObjects.h"
#include "trackfile/tags/AudioPayload.h"
#include "trackfile/tags/Id3v2Frames.h"
#include "trackfile/tags/Id3v2Splice.h"
#include "trackfile/tags/OggPages.h"
#include "trackfile/tags/RiffChunks.h"
#include "trackfile/tags/ShownText.h"
#include "trackfile/tags/TrailingTags.h"
#include "util/TextCodec.h"
#include "util/modStr.h"

namespace {

struct SitePage {
  const char* id;
  const char* url;
};

// An address of each site the table knows, and one it does not.
const SitePage kPages[] = {
    {"utamap", "https://www.utamap.com/showkasi.php?surl=k-1"},
    {"utanet", "https://www.uta-net.com/song/98765/"},
    {"yahoomusic", "https://gyao.yahoo.co.jp/lyrics/Y123456/"},
    {"kashiget", "https://www.kget.jp/lyric/12345/"},
    {"jtotal", "http://music.j-total.net/data/012/abc.html"},
    {"kashizo", "http://www.kashizo.com/song/123.html"},
    {"animesong", "http://mirelune.example/go?u=http://www.jtw.zaq.ne.jp/animesong/a.html"},
    {"kashinavi", "https://kashinavi.com/song_view.html?12345"},
    {"utaten", "https://utaten.com/lyric/ab12345/"},
    {"evesta", "https://lyric.evesta.jp/l7abc.html"},
    {"joysound", "https://www.joysound.com/web/search/song/12345"},
    {"kashitime", "https://www.kasi-time.com/item-12345.html"},
    {"listenjapan", "http://www.listen.co.jp/store/artword_1234_56789.htm"},
    {"gakkime", "https://gakufu.gakki.me/m/data/ABC123.html"},
    {"mikuwiki", "https://www5.atwiki.jp/hmiku/pages/1.html"},
    {"usen", "http://music.usen.com/lyric/1"},
    {"sing365", "https://www.lyrics007.com/Blue%20Sky%20Band%20Lyrics/Dawn.html"},
    {"absolutelyrics", "http://www.absolutelyrics.com/lyrics/view/a/b"},
    {"lyricssearchengine", "http://lyrics.astraweb.com/display/123/a..b.html"},
    {"lyricwiki", "https://lyrics.wikia.com/wiki/Blue_Sky_Band:Dawn"},
    {"genius", "https://genius.com/Blue-sky-band-dawn-song-lyrics"},
    {"unknown", "https://example.com/lyrics/1"},
};

[[noreturn]] void Fail(const char* what, const char* site) {
  std::fprintf(stderr, "fuzz_parsers: %s (%s)\n", what, site);
  std::abort();
}

void CheckRecord(const Lyrics& r, const char* site) {
  if (r.Ready && modStr::SuperTrim(r.LyricsText).isEmpty()) Fail("ready without lyrics", site);
}

void Parsers(const QByteArray& bytes) {
  for (const SitePage& p : kPages) {
    Lyrics first;
    const QString second = modQV::ParsePage(QString::fromLatin1(p.url), bytes, first);
    CheckRecord(first, p.id);
    if (!second.isEmpty() && !second.startsWith(u"http://") && !second.startsWith(u"https://"))
      Fail("second address not on the web", p.id);
    // The second phase of every site, on the same bytes.
    Lyrics next;
    next.InternalSource = QString::fromLatin1(p.id);
    modQV::ParseLyrics(bytes, next);
    CheckRecord(next, p.id);
  }
  modQV::X_AtWikiToString(QString::fromUtf8(bytes));
  QString siteId, siteName;
  modQV::GetSiteByPageURL(QString::fromUtf8(bytes.left(2048)), siteId, siteName);
}

void CharsetSearch(const QByteArray& bytes) {
  // The regular expression backtracks; compared only on inputs it reads quickly.
  if (bytes.size() > 4096) return;
  const QString linear = CharsetDeclaration::Find(bytes);
  const QString regex = modStr::RegExSearch(QString::fromLatin1(bytes), CharsetDeclaration::kPattern, 2);
  if (linear != regex) Fail("charset search differs from its pattern", "unknown");
}

// The codec's one-pass readings give what the steps they stand for give, and the charset of a
// Content-Type is read from anything.
void Codecs(const QByteArray& bytes) {
  const char* guess = TextCodec::GuessJapanese(bytes);
  if (TextCodec::DecodeGuessingJapanese(bytes, TextCodec::kShiftJIS) !=
      TextCodec::Decode(bytes, guess ? guess : TextCodec::kShiftJIS))
    Fail("guessed reading differs from the guess and its decoding", "codec");
  const QString throughCP932 = TextCodec::Decode(
      TextCodec::Encode(TextCodec::Decode(bytes, TextCodec::kEUCJP), TextCodec::kShiftJIS), TextCodec::kShiftJIS);
  if (TextCodec::DecodeEUCJPThroughCP932(bytes) != throughCP932)
    Fail("EUC-JP through code page 932 differs from its steps", "codec");
  CharsetDeclaration::FromContentType(QString::fromLatin1(bytes.left(1024)));
}

// Uta-Net's title and artist are cut as the case-blind patterns cut them.
void UtaNetFields(const QByteArray& bytes) {
  if (bytes.size() > 4096) return;  // the patterns backtrack
  Lyrics r;
  modQV::ParsePage_utanet(QStringLiteral("https://www.uta-net.com/song/1/"), bytes, r);
  const QString text = QString::fromUtf8(bytes);
  const QString title = modStr::DecodeHTMLCharRef(modStr::RegExSearch(text, QStringLiteral("<h2(.*?)>(.+?)</h2>"), 2));
  const QString artist = modStr::RemoveHTMLTags(modStr::DecodeHTMLCharRef(
      modStr::RegExSearch(text, QStringLiteral(R"re(<a href="(.+?)"\s+itemprop="byArtist">(.+?)</a>)re"), 2)));
  if (r.Title != title) Fail("title differs from its pattern", "utanet");
  if (r.Artist != artist) Fail("artist differs from its pattern", "utanet");
}

// On printable ASCII every encoding the generic extractor may choose reads the bytes alike, so its
// record can be compared with the plain steps.
void GenericExtractor(const QByteArray& bytes) {
  if (bytes.size() > 4096) return;
  for (const char c : bytes)
    if ((c < 0x20 || c > 0x7E) && c != '\t' && c != '\n' && c != '\r') return;
  Lyrics r;
  modQV::ParsePage_unknown(QString(), bytes, r, QString());
  const QString text = QString::fromLatin1(bytes);
  if (r.Title != genericsteps::PlainTitle(text)) Fail("title differs from the plain steps", "unknown");
  if (r.LyricsText != genericsteps::PlainBody(text)) Fail("text differs from the plain steps", "unknown");
}

// The first line of the input gives short pieces (markers, separators, find and replacement texts);
// the rest is the text they work on.
void TextHelpers(const QByteArray& bytes) {
  const qsizetype lineEnd = bytes.indexOf('\n');
  const QString head = QString::fromUtf8(bytes.left(lineEnd < 0 ? 0 : std::min<qsizetype>(lineEnd, 64)));
  const QString text = QString::fromUtf8(lineEnd < 0 ? bytes : bytes.mid(lineEnd + 1));
  const QStringList parts = head.split(u'\t');
  const QString a = parts.value(0), b = parts.value(1), c = parts.value(2);
  const qint64 n = head.size() % 5;

  modStr::Between(text, a, b, n);
  modStr::Contains(text, a);
  modStr::StartsWith(text, a);
  modStr::EndsWith(text, a);
  modStr::Split(text, a, n);
  modStr::GetRestData(text, a, n);
  modStr::NthField(text, a, n);
  modStr::InStr(text, a, n + 1);
  modStr::ReplaceAll(text, a, b);
  modStr::RecursiveReplaceAll(text, a, b);
  modStr::GetFirstLine(text);
  modStr::GetURLQuery(text, a);
  modStr::Params(text, QStringList{a, b, c});
  modStr::SuperTrim(text);
  modStr::RemoveTabReturn(text);
  modStr::RemoveHTMLTags(text);
  modStr::DecodeHTMLCharRef(text);
  modStr::DecodeHTMLCharRef(bytes);
  modStr::ValidateAsFileName(text.left(1024), a);
  modStr::Alphabet2BytesTo1Byte(text);
  modStr::ContainsTwoBytesChar(text);
  modStr::ConvertEUC2UTF8(bytes);
  modStr::ConvertJIS2UTF8(bytes);
  modStr::ConvertHiraganaToKatakana(text);
  modStr::ConvertKatakanaHalfToFull(text);
  modStr::IsHiraganaOnly(text);
  modStr::IsKatakanaOnly(text);
}

// A file in memory, read through its descriptor as tracks are.
int MemoryFile(const QByteArray& bytes) {
  const int fd = memfd_create("audio", MFD_CLOEXEC);
  if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
    Fail("cannot make a file in memory", "audio");
  return fd;
}

// The input as a track of every kind, compared with itself and with a copy that has a byte changed.
void AudioLayouts(const QByteArray& bytes) {
  using trackfile::AudioKind;
  QByteArray changed = bytes;
  if (!changed.isEmpty()) changed[changed.size() / 2] = static_cast<char>(changed.at(changed.size() / 2) ^ 0x20);
  const int file = MemoryFile(bytes), other = MemoryFile(changed);
  for (AudioKind kind : {AudioKind::Mpeg, AudioKind::Flac, AudioKind::Ogg, AudioKind::Mp4, AudioKind::Ape,
                         AudioKind::WavPack, AudioKind::Asf}) {
    if (trackfile::CompareAudioPayload(file, file, kind) == trackfile::PayloadMatch::Differs)
      Fail("audio differs from itself", "audio");
    trackfile::CompareAudioPayload(file, other, kind);
  }
  ::close(file);
  ::close(other);
}

// The input as an Ogg file whose header pages the program lays out anew: headers read as whole take the
// lyrics, the new pages read back with them, and the later pages' numbers can be moved.
void OggHeaders(int file, const QByteArray& bytes) {
  namespace Ogg = trackfile::OggPages;
  const Ogg::Layout layout = Ogg::Read(file, 1 << 20);
  if (!layout.Readable() || layout.comment < 0) return;
  QList<QByteArray> packets = layout.packets;
  packets[layout.comment] = Ogg::WithLyrics(layout.codec, packets[layout.comment], QStringLiteral("words"), nullptr);
  if (packets[layout.comment].isEmpty()) return;
  int pages = 0;
  const QByteArray written = bytes.left(layout.from) + Ogg::Pages(layout, packets, &pages) + bytes.mid(layout.to);
  const int rewritten = MemoryFile(written);
  const Ogg::Layout again = Ogg::Read(rewritten, 1 << 20);
  QByteArray vendor;
  QList<QByteArray> fields;
  if (!again.Readable() || again.comment != layout.comment ||
      !Ogg::CommentFields(again.codec, again.packets.at(again.comment), &vendor, &fields) ||
      !fields.contains("LYRICS=words"))
    Fail("the lyrics written into Ogg header pages do not read back", "audio");
  Ogg::Patches patches;
  Ogg::Renumbered(file, layout, pages - layout.pages, &patches);
  ::close(rewritten);
}

// The input as the header of an ASF file and as a file that ends with an APE tag, which the program writes
// itself: a header or tag read as whole takes lyrics, and reads back with them.
void TagLayouts(const QByteArray& bytes) {
  namespace Asf = trackfile::AsfObjects;
  const int file = MemoryFile(bytes);
  QByteArray header;
  if (Asf::Read(file, 1 << 20, &header).Readable()) {
    const QByteArray written = Asf::WithLyrics(header, QStringLiteral("words"), nullptr);
    const QList<Asf::Attribute> attributes = Asf::Attributes(written);
    if (!written.isEmpty() && std::none_of(attributes.cbegin(), attributes.cend(), [](const Asf::Attribute& a) {
          return a.name == QStringLiteral("WM/Lyrics") && a.value == QByteArray("w\0o\0r\0d\0s\0\0\0", 12);
        }))
      Fail("the lyrics written into an ASF header do not read back", "audio");
  }
  QByteArray tag;
  if (trackfile::ApeItems::Read(file, 1 << 20, &tag).Readable() && !tag.isEmpty()) {
    const QList<trackfile::ApeItems::Item> items =
        trackfile::ApeItems::Items(trackfile::ApeItems::WithLyrics(tag, QStringLiteral("words")));
    if (std::none_of(items.cbegin(), items.cend(),
                     [](const trackfile::ApeItems::Item& i) { return i.value == "words"; }))
      Fail("the lyrics written into an APE tag do not read back", "audio");
  }
  // As an ID3v2 tag read leniently: the lyrics frame spliced in reads back, with no other lyrics beside it.
  namespace F = trackfile::Id3v2Frames;
  if (const auto raw = trackfile::Id3v2Splice::ParseToWrite(bytes, nullptr)) {
    for (const auto& frame : raw->frames) F::Contents(*raw, frame);
    const F::Lyrics found = F::FindLyrics(*raw);
    const QByteArray written = trackfile::Id3v2Splice::Splice(
        *raw, found.frame, F::LyricsFrame(raw->major, found, QStringLiteral("words")), found.others);
    const auto again = written.isEmpty() ? std::nullopt : trackfile::Id3v2Splice::Parse(written, nullptr);
    if (!written.isEmpty() &&
        (!again || F::FindLyrics(*again).text != u"words" || !F::FindLyrics(*again).others.isEmpty()))
      Fail("the lyrics written into an ID3v2 tag do not read back alone", "audio");
  }
  // As a WAV or AIFF file, and as the tags an MP3 file ends with, their lyrics taken out.
  const trackfile::RiffChunks::Layout chunks = trackfile::RiffChunks::Read(file, 1 << 20);
  if (chunks.Readable()) trackfile::RiffChunks::Id3Tag(file, chunks);
  namespace T = trackfile::TrailingTags;
  const auto read = [&bytes](qint64 at, qint64 n) { return bytes.mid(at, n); };
  for (const T::Piece& piece : T::Find(read, bytes.size(), 0).pieces) {
    const QByteArray tag = bytes.mid(piece.offset, piece.size);
    const QByteArray without = T::WithoutLyrics(piece.kind, tag);
    for (const T::Field& f : piece.kind == T::Kind::Ape ? T::ApeItems(without) : T::Lyrics3Fields(without))
      if (piece.kind != T::Kind::Id3v1 && T::IsLyrics(piece.kind, f.name))
        Fail("lyrics stay in a tag they were taken out of", "audio");
  }
  trackfile::ShownText::AsShown(bytes.left(128));
  OggHeaders(file, bytes);
  ::close(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  modStr::Initialize();
  modQV::MireluneHost = QStringLiteral("mirelune.example");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  Parsers(bytes);
  CharsetSearch(bytes);
  Codecs(bytes);
  UtaNetFields(bytes);
  GenericExtractor(bytes);
  TextHelpers(bytes);
  AudioLayouts(bytes);
  TagLayouts(bytes);
  return 0;
}
