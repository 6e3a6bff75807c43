// The pieces the audio fixtures build files of, shared by the files that make them: byte orders, Vorbis
// comments, Ogg pages, FLAC blocks, APE tags, MP4 boxes.

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "support/AudioFixtures.h"

namespace testsupport::audio::bytes {

QByteArray LittleEndian32(quint32 v);
QByteArray Filler(int size, int seed);
QByteArray Be16(quint16 v);
QByteArray XiphComment(const Fields& fields);
QByteArray OggPage(const QList<QByteArray>& packets, quint8 type, quint64 granule, quint32 sequence,
                   quint32 serial = 0x5156u);
QByteArray FlacBlock(int type, bool last, const QByteArray& data);
QByteArray FlacStreamInfo();
QByteArray FlacFrame(int seed);
QByteArray ApeTagBytes(const Fields& items);
QByteArray Atom(const char* name, const QByteArray& payload);
QByteArray FullAtom(const char* name, const QByteArray& payload);
QByteArray TextItem(const char* name, const QByteArray& value);
// The user data box of an iTunes-style tag holding `items`, with `after` behind the item list in its meta
// box and `beside` behind the meta box.
QByteArray Udta(const QByteArray& items, const QByteArray& after = QByteArray(),
                const QByteArray& beside = QByteArray());
QByteArray Mp4File(const QByteArray& udta, const QByteArray& audio);

}  // namespace testsupport::audio::bytes

namespace testsupport::audio {

// The bytes `file` (of the kind `extension` names) after a mutagen-based tagger's save of them.
QByteArray TaggedBy(const QByteArray& file, const char* extension, const char* tagger, const QStringList& arguments);

}  // namespace testsupport::audio
