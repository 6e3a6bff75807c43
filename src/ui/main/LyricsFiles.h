#pragma once

// The steps that saving a lyrics file and writing an iPod note share: the item for a name inside a
// folder, and the artist's subfolder. Names come from downloaded text, so a name never leads out of
// its folder.

#include <QString>

namespace LyricsFiles {

// The path of `name` inside `folder`; "" when the name is not a plain name of that folder.
QString Child(const QString& folder, const QString& name);

struct ArtistFolderTexts {
  QString noItem;      // no item for the folder
  QString notCreated;  // a file has the folder's name
};

// The artist's subfolder of `folder`, named by the file-name rule and created when missing (a failure
// to create it shows when the file is written). "" after an error box.
QString ArtistFolder(const QString& folder, const QString& artist, const ArtistFolderTexts& texts);

}  // namespace LyricsFiles
