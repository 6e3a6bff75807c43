#pragma once

// Small test pages in the encodings the Japanese sites write.

#include <QByteArray>

#include "support/QtGTest.h"
#include "util/TextCodec.h"

namespace sitetest {

inline QByteArray CP932(const char8_t* text) {
  return TextCodec::Encode(U(text), TextCodec::kShiftJIS);
}

}  // namespace sitetest
