#pragma once
#include <QByteArray>
#include <QString>

// Windows-1252 text of the exchange files, converted by the C library's iconv.
namespace Win1252 {
// ok is false (and the character is replaced by '?') when a character has no
// Windows-1252 form.
QByteArray fromUnicode(const QString &text, bool *ok = nullptr);
QString toUnicode(const QByteArray &bytes);
// A text file as it may come from another program: UTF-8 after its byte-order
// mark or when the bytes are valid UTF-8, UTF-16 after its byte-order mark (either
// byte order), Windows-1252 otherwise. The mark is not part of the text.
QString decodeTextFile(const QByteArray &bytes);
// A value as one field of a tab-delimited line: a TAB, CR or LF in it becomes a
// blank, so it can neither split the field nor the line.
QString oneLineField(QString text);
// Appends plain-ASCII bytes to a line as oneLineField would write them (the same in
// Windows-1252) and says true; says false and appends nothing when a byte is not ASCII.
bool appendAsciiOneLine(QByteArray &line, QByteArrayView bytes);
} // namespace Win1252
