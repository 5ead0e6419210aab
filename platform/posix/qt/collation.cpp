// The one order of file names, and case-insensitive equality.
//
// Names are the file system's bytes, decoded as the file system's text
// (UTF-8). The order follows the user's collation locale through QCollator:
// case ignored, punctuation counted, digits compared as text; in the C
// locale, case-folded code points. Names that collate alike are ordered by
// their bytes, so the order is total and the same for every caller.
#include "platform/shared/key_order.h"
#include "platform/platform.h"

#include <QByteArrayView>
#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Platform {

namespace {

// The locale that orders text: LC_ALL, else LC_COLLATE, else LANG.
std::string CollationLocaleName()
{
    for (const char* variable : {"LC_ALL", "LC_COLLATE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return value;
    }
    return "";
}

bool IsCLocale(const std::string& name)
{
    return name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0 || name.rfind("C@", 0) == 0;
}

// The collator for the current collation locale, made again only when the
// locale's name changed; nullptr in the C locale (and one Qt does not know).
const QCollator* Collator()
{
    static std::string madeFor;
    static std::unique_ptr<QCollator> collator;
    static bool made = false;
    const std::string name = CollationLocaleName();
    if (made && name == madeFor)
        return collator.get();
    made = true;
    madeFor = name;
    collator.reset();
    if (IsCLocale(name))
        return nullptr;
    // QLocale ignores the ".codeset" and "@modifier" parts of the name.
    const QLocale locale(QString::fromLatin1(name.c_str()));
    if (locale.language() == QLocale::C)
        return nullptr;
    collator = std::make_unique<QCollator>(locale);
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    collator->setIgnorePunctuation(false);
    collator->setNumericMode(false);
    return collator.get();
}

QString Decode(const std::string& name)
{
    return QFile::decodeName(QByteArray::fromStdString(name));
}

// The C locale's key: the case-folded code points.
QList<uint> FoldedCodePoints(const std::string& name)
{
    return Decode(name).toCaseFolded().toUcs4();
}

int CompareCodePoints(const QList<uint>& a, const QList<uint>& b)
{
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end()))
        return -1;
    return a == b ? 0 : 1;
}

std::vector<std::size_t> CollatedOrder(const std::vector<std::string>& texts)
{
    if (const QCollator* collator = Collator()) {
        return KeyOrder::OrderByKeys<QCollatorSortKey>(
            texts, [collator](const std::string& text) { return collator->sortKey(Decode(text)); },
            [](const QCollatorSortKey& x, const QCollatorSortKey& y) { return x.compare(y); });
    }
    return KeyOrder::OrderByKeys<QList<uint>>(texts, &FoldedCodePoints, &CompareCodePoints);
}

// Strict UTF-8 decoding; false when the bytes are no valid UTF-8.
bool DecodeUtf8(const std::string& bytes, QString& text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// Qt 6 compares bytes ignoring the case of the ASCII letters alone.
bool SameAsciiIgnoringCase(const std::string& a, const std::string& b)
{
    return QByteArrayView(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QByteArrayView(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::vector<std::size_t> SortOrder(const std::vector<std::string>& texts)
{
    return CollatedOrder(texts);
}

void SortTexts(std::vector<std::string>& texts)
{
    KeyOrder::Reorder(texts, SortOrder(texts));
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    QString textA, textB;
    if (DecodeUtf8(a, textA) && DecodeUtf8(b, textB))
        return textA.toCaseFolded() == textB.toCaseFolded();
    // Bytes that are no text: only ASCII letters can differ in case.
    return SameAsciiIgnoringCase(a, b);
}

}  // namespace Platform
