// The one order of file names, and case-insensitive equality.
//
// The order is CompareStringEx's in the user's locale with case ignored,
// through sort keys made once per name; names that sort alike are ordered by
// their UTF-16 code units, then by their bytes, so the order is total.
#include "platform/shared/key_order.h"
#include "platform/win32/internal.h"

#include <algorithm>

namespace Platform {

namespace {

struct TSortKey {
    std::vector<BYTE> collation;  // LCMapStringEx's sort key
    std::wstring text;
};

TSortKey MakeSortKey(const std::string& name)
{
    TSortKey key;
    key.text = Win32::Wide(name);
    if (key.text.empty())
        return key;
    constexpr DWORD kFlags = LCMAP_SORTKEY | NORM_IGNORECASE;
    const int length = static_cast<int>(key.text.size());
    const int size =
        LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, key.text.data(), length, nullptr, 0, nullptr, nullptr, 0);
    if (size <= 0)
        return key;
    key.collation.resize(static_cast<std::size_t>(size));
    // The sort key is bytes, though the call is typed for text.
    LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kFlags, key.text.data(), length,
                  reinterpret_cast<LPWSTR>(key.collation.data()), size, nullptr, nullptr, 0);
    return key;
}

int CompareSortKeys(const TSortKey& a, const TSortKey& b)
{
    if (a.collation != b.collation)
        return a.collation < b.collation ? -1 : 1;
    return a.text.compare(b.text);
}

// UTF-16 of bytes that are valid UTF-8; false for any other bytes.
bool StrictWide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return true;
}

bool SameAsciiIgnoringCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

std::vector<std::size_t> SortOrder(const std::vector<std::string>& texts)
{
    return KeyOrder::OrderByKeys<TSortKey>(texts, &MakeSortKey, &CompareSortKeys);
}

void SortTexts(std::vector<std::string>& texts)
{
    KeyOrder::Reorder(texts, SortOrder(texts));
}

bool SameText(const std::string& a, const std::string& b)
{
    if (a == b)
        return true;
    std::wstring wideA, wideB;
    if (StrictWide(a, wideA) && StrictWide(b, wideB))
        return CompareStringOrdinal(wideA.data(), static_cast<int>(wideA.size()), wideB.data(),
                                    static_cast<int>(wideB.size()), TRUE) == CSTR_EQUAL;
    // Bytes that are no text: only ASCII letters can differ in case.
    return SameAsciiIgnoringCase(a, b);
}

}  // namespace Platform
