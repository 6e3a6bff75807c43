#pragma once

// Shared by the codec's own files; not for use elsewhere.

#include <QByteArray>
#include <QString>

namespace TextCodec::internal {

// The bytes as the fast table of `encoding` reads them (kShiftJIS or kEUCJP); a null text when one of
// their characters is not in it, or for another encoding.
QString DecodeByTableOnly(const QByteArray& bytes, const char* encoding);

}  // namespace TextCodec::internal
