/*
 * Returns a reused record to its unfinished state, clearing Ready with the texts.
 */
#include "sites/Lyrics.h"

void Lyrics::Reset() {
  Title.clear();
  Artist.clear();
  Credit.clear();
  LyricsText.clear();
  Source.clear();
  InternalSource.clear();
  FixedWidth = false;
  Ready = false;
}
