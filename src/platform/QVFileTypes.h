#pragma once

// The program's file types (plain text, HTML, MP3): the filters of its save and open dialogs. Built
// once during the early start-up; each getter hands out the same record for the whole run, and none
// before QVFileTypes::_Initialize has run.

#include <QString>
#include <QStringList>

class FileType {
 public:
  QString Name;        // display name
  QString Extensions;  // with their dots, separated by ";" (".htm;.html")
  QString MacType;     // four-character codes kept for the record; nothing on this platform reads them
  QString MacCreator;
  QString MIMEType;
  bool Imported = false;
  QString ConformsTo;
  QString UTI;

  // The extensions without their dots.
  QStringList ExtensionList() const;
  // A file dialog's name filter: "HTML ファイル (*.htm *.html)".
  QString Filter() const;
  // Registers the type (nothing to register with on this platform) and yields its display name.
  QString ToString() const { return Name; }
};

namespace QVFileTypes {

const FileType* TypeTextFile();
const FileType* TypeHTMLFile();
const FileType* TypeMP3File();

void _Initialize();

}  // namespace QVFileTypes

// Builds the file types; the early start-up calls it before the application object exists.
void _InitFileTypes();
