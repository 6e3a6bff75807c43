"""What mutagen, the tag reader behind many Linux players, shows of a file's tags: one line a field, in
the order mutagen gives them (the FLAC blocks in the file's order). With the argument "lyrics", the lyrics
it reads instead; with "every-lyrics", what each field that holds lyrics holds, each ended by a NUL. Run by
the tests with Debian's Python, which has python3-mutagen."""

import hashlib
import sys

import mutagen
from mutagen.apev2 import APEv2
from mutagen.apev2 import error as ApeError

LYRICS = ('lyrics', 'uslt', 'wm/lyrics', '\xa9lyr', 'unsyncedlyrics', 'txxx:lyrics', 'txxx:unsyncedlyrics')


def shown(value):
    if isinstance(value, (bytes, bytearray)):
        return 'bytes %d %s' % (len(value), hashlib.sha1(value).hexdigest()[:12])
    if isinstance(value, (list, tuple)):
        return '[' + ', '.join(shown(v) for v in value) + ']'
    return str(value)


def is_lyrics(key):
    key = key.lower()
    return any(key == name or key.startswith(name + ':') for name in LYRICS)


def fields(path):
    try:
        audio = mutagen.File(path)
    except Exception as e:  # what a reader that fails shows: nothing
        yield 'unreadable', type(e).__name__, ''
        return
    if audio is None:
        yield 'unreadable', '', ''
        return
    kind = type(audio).__name__
    tags = audio.tags
    if kind == 'FLAC':
        for block in audio.metadata_blocks:
            name = type(block).__name__
            if name == 'Padding':
                continue
            if name == 'VCFLACDict':
                yield 'block', name, 'vendor ' + block.vendor
                for key, value in block:
                    yield 'comment', key, value
            elif name == 'Picture':
                yield 'block', name, '%d %s %s %s' % (block.type, block.mime, block.desc, shown(block.data))
            elif name == 'StreamInfo':
                yield 'block', name, '%d Hz %d ch' % (block.sample_rate, block.channels)
            else:
                yield 'block', name, shown(block.write())
    elif tags is not None and kind.startswith('Ogg'):
        yield 'vendor', '', tags.vendor
        for key, value in tags:
            yield 'comment', key, value
    elif kind == 'ASF':
        for key, value in tags or []:
            if is_lyrics(key):
                yield 'attribute', key, value.value
                continue
            yield 'attribute', key, '%s %s language=%s stream=%s' % (
                type(value).__name__, shown(value.value), value.language, value.stream)
    elif kind == 'MP4':
        for key, value in (tags or {}).items():
            yield 'item', key, value[0] if is_lyrics(key) else shown(value)
    elif kind in ('MP3', 'WAVE', 'AIFF'):
        if tags is not None:
            yield 'id3', 'version', '.'.join(map(str, tags.version))
            for frame in tags.values():
                binary = frame.FrameID in ('APIC', 'PRIV', 'GEOB')
                yield 'id3', frame.HashKey, shown(frame.data) if binary else str(frame)
        try:
            for key, value in APEv2(path).items() if kind == 'MP3' else []:
                yield 'ape', key, str(value) if is_lyrics(key) else shown(value.value)
        except ApeError:
            pass
    elif tags is not None:
        for key, value in tags.items():
            yield 'ape', key, shown(value.value)


def main():
    path = sys.argv[1]
    if sys.argv[2:] == ['lyrics']:
        for _, key, value in fields(path):
            if is_lyrics(key):
                sys.stdout.write(str(value))
                return
        return
    if sys.argv[2:] == ['every-lyrics']:
        for _, key, value in fields(path):
            if is_lyrics(key):
                sys.stdout.write(str(value) + '\0')
        return
    for kind, key, value in fields(path):
        if not is_lyrics(key):
            print('%s %s=%s' % (kind, key, value))


main()
