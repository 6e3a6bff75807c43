/*
 * Keeps the file-type records in file-local owning pointers and turns a record's extension string
 * into a dialog filter. _InitFileTypes fills the pointers through Build, and the getters lend out
 * raw pointers that callers must not delete.
 */
#include "platform/QVFileTypes.h"

#include <memory>

namespace {

std::unique_ptr<FileType> pTypeTextFile;
std::unique_ptr<FileType> pTypeHTMLFile;
std::unique_ptr<FileType> pTypeMP3File;

void Build(std::unique_ptr<FileType>& slot, const QString& name, const QString& extensions, const QString& macType) {
  slot = std::make_unique<FileType>();
  slot->Name = name;
  slot->Extensions = extensions;
  slot->MacType = macType;
  slot->MacCreator = QStringLiteral("????");
  slot->MIMEType.clear();
  slot->Imported = true;
  slot->ConformsTo.clear();
}

}  // namespace

// ".htm;.html" gives "htm" and "html"; an empty piece is skipped, and an extension written without
// a dot is kept as it is.
QStringList FileType::ExtensionList() const {
  QStringList list;
  for (const QString& extension : Extensions.split(u';', Qt::SkipEmptyParts))
    list.append(extension.startsWith(u'.') ? extension.mid(1) : extension);
  return list;
}

QString FileType::Filter() const {
  QStringList patterns;
  for (const QString& extension : ExtensionList()) patterns.append(QStringLiteral("*.") + extension);
  return Name + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

namespace QVFileTypes {

const FileType* TypeTextFile() {
  return pTypeTextFile.get();
}

const FileType* TypeHTMLFile() {
  return pTypeHTMLFile.get();
}

const FileType* TypeMP3File() {
  return pTypeMP3File.get();
}

void _Initialize() {
  // The text record stands for all three: a second call ends here, since Build would replace
  // records whose pointers are already handed out.
  if (pTypeTextFile) return;
  Build(pTypeTextFile, QStringLiteral("テキストファイル"), QStringLiteral(".txt"), QStringLiteral("TEXT"));
  TypeTextFile()->ToString();
  Build(pTypeHTMLFile, QStringLiteral("HTML ファイル"), QStringLiteral(".htm;.html"), QStringLiteral("HTML"));
  TypeHTMLFile()->ToString();
  Build(pTypeMP3File, QStringLiteral("MP3 ファイル"), QStringLiteral(".mp3"), QStringLiteral("MPG3"));
  TypeMP3File()->ToString();
}

}  // namespace QVFileTypes

void _InitFileTypes() {
  QVFileTypes::_Initialize();
}
