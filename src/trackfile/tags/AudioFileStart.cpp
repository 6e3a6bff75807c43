#include "trackfile/tags/AudioFileStart.h"

#include <QFile>
#include <QFileInfo>

#include "trackfile/tags/Id3v2Splice.h"

namespace trackfile {

namespace {

// An MPEG stream without a tag in front may start after a little junk, never further.
constexpr qint64 kFrameSearch = 4096;
// MPEG 2.5 Layer II at 160 kbit/s and 8 kHz, padded: the second frame's header lies this far past the first.
constexpr qint64 kLongestFrame = 2881;
static_assert(kFrameSearch + kLongestFrame + 4 <= kStartBytes, "the start read holds the frame search");

quint8 At(const QByteArray& b, qint64 i) {
  return static_cast<quint8>(b.at(i));
}

// The length of the MPEG audio frame whose header starts at `at`; 0 when no valid header is there.
qint64 FrameLength(const QByteArray& b, qint64 at) {
  if (at + 4 > b.size() || At(b, at) != 0xFF || (At(b, at + 1) & 0xE0) != 0xE0) return 0;
  const int version = (At(b, at + 1) >> 3) & 3;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
  const int layer = (At(b, at + 1) >> 1) & 3;    // 0: reserved, 1: III, 2: II, 3: I
  const int bitrateIndex = At(b, at + 2) >> 4;
  const int rateIndex = (At(b, at + 2) >> 2) & 3;
  const bool padded = At(b, at + 2) & 2;
  if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static const int kBitrates[2][3][15] = {{{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
                                           {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
                                           {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
                                          {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                           {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
  static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
  const int v = version == 3 ? 0 : version == 2 ? 1 : 2;
  const int l = 3 - layer;  // 0: I, 1: II, 2: III
  const qint64 bitrate = kBitrates[v == 0 ? 0 : 1][l][bitrateIndex];
  const qint64 rate = kRates[v][rateIndex];
  // Layer I counts in slots of 4 bytes: its length is rounded down before it is made bytes.
  if (l == 0) return (12000 * bitrate / rate + (padded ? 1 : 0)) * 4;
  const qint64 samples = (l == 2 && v != 0) ? 576 : 1152;
  return samples * bitrate * 125 / rate + (padded ? 1 : 0);
}

// Two MPEG frames in a row, of one version, layer and sampling rate, start within the first bytes:
// the test the tag library applies when it looks for the first frame.
bool ShowsMpegFrames(const QByteArray& head) {
  for (qint64 at = 0; at < kFrameSearch && at + 4 <= head.size(); ++at) {
    const qint64 length = FrameLength(head, at);
    if (length == 0 || FrameLength(head, at + length) == 0) continue;
    const auto header = [&head](qint64 i) {
      return (quint32(At(head, i)) << 24) | (quint32(At(head, i + 1)) << 16) | (quint32(At(head, i + 2)) << 8);
    };
    if ((header(at) & 0xFFFE0C00) == (header(at + length) & 0xFFFE0C00)) return true;
  }
  return false;
}

const char kAsfHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";

// The kind the start shows on its own, leaving MPEG aside: that one needs a closer look.
AudioKind MarkedKind(const QByteArray& head) {
  if (head.startsWith("fLaC")) return AudioKind::Flac;
  if (head.startsWith("OggS")) return AudioKind::Ogg;
  if (head.mid(4, 4) == "ftyp") return AudioKind::Mp4;
  if (head.startsWith("MAC ")) return AudioKind::Ape;
  if (head.startsWith("wvpk")) return AudioKind::WavPack;
  if (head.startsWith(QByteArray(kAsfHeader, 16))) return AudioKind::Asf;
  // A WAV of 64-bit sizes is one too, which a read tells apart.
  if ((head.startsWith("RIFF") || head.startsWith("RF64") || head.startsWith("BW64")) && head.mid(8, 4) == "WAVE")
    return AudioKind::Wave;
  if (head.startsWith("FORM") && (head.mid(8, 4) == "AIFF" || head.mid(8, 4) == "AIFC")) return AudioKind::Aiff;
  return AudioKind::None;
}

}  // namespace

AudioKind KindOfName(const QString& path) {
  static const struct {
    const char* extension;
    AudioKind kind;
  } kNames[] = {
      {"mp3", AudioKind::Mpeg},   {"mp2", AudioKind::Mpeg},  {"mp1", AudioKind::Mpeg}, {"flac", AudioKind::Flac},
      {"ogg", AudioKind::Ogg},    {"oga", AudioKind::Ogg},   {"opus", AudioKind::Ogg}, {"spx", AudioKind::Ogg},
      {"m4a", AudioKind::Mp4},    {"m4b", AudioKind::Mp4},   {"m4p", AudioKind::Mp4},  {"m4r", AudioKind::Mp4},
      {"m4v", AudioKind::Mp4},    {"mp4", AudioKind::Mp4},   {"3g2", AudioKind::Mp4},  {"ape", AudioKind::Ape},
      {"wv", AudioKind::WavPack}, {"wma", AudioKind::Asf},   {"asf", AudioKind::Asf},  {"wav", AudioKind::Wave},
      {"aif", AudioKind::Aiff},   {"aiff", AudioKind::Aiff}, {"aifc", AudioKind::Aiff}};
  const QString extension = QFileInfo(path).suffix();
  for (const auto& name : kNames)
    if (extension.compare(QLatin1String(name.extension), Qt::CaseInsensitive) == 0) return name.kind;
  return AudioKind::None;
}

AudioFileStart ReadAudioFileStart(const QString& path, AudioKind claimed) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return {};
  const QByteArray head = file.read(kStartBytes);
  AudioFileStart start;
  start.id3v2Size = Id3v2Splice::TagSizeAt(head);
  const auto shows = [&](AudioKind kind) { return claimed == AudioKind::None || claimed == kind; };

  if (start.id3v2Size > 0) {
    // What follows a tag in front tells the kind, whatever the name says: a FLAC or APE file's own mark
    // at once (the tag library looks for it from there on), else MPEG frames. A file named as MP3 may
    // hold a little junk between its tag and its first frame.
    QByteArray after;
    if (file.seek(start.id3v2Size)) after = file.read(kStartBytes);
    if (after.startsWith("fLaC"))
      start.kind = AudioKind::Flac;
    else if (after.startsWith("MAC "))
      start.kind = AudioKind::Ape;
    else if (claimed == AudioKind::Mpeg || claimed == AudioKind::None || ShowsMpegFrames(after))
      start.kind = AudioKind::Mpeg;
    return start;
  }
  const AudioKind marked = MarkedKind(head);
  if (marked != AudioKind::None) {
    if (shows(marked)) start.kind = marked;
  } else if (shows(AudioKind::Mpeg) && ShowsMpegFrames(head)) {
    start.kind = AudioKind::Mpeg;
  }
  return start;
}

}  // namespace trackfile
