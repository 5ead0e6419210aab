// Paths and messages between the core's byte strings and Qt's text.
#pragma once

#include <QFile>
#include <QString>

#include <string>

// The file system's bytes as Qt text, as Qt decodes file names.
inline QString ToQt(const std::string& bytes)
{
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// Qt text (a name from a file dialog) as the file system's bytes.
inline std::string FromQt(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}
