#include "check/unicode.h"

#include "unicode_tables.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace ut = unicode_tables;

namespace {

// The algorithmic decomposition of the Hangul syllables (The Unicode
// Standard, "Conjoining Jamo Behavior").
constexpr char32_t kSyllableBase = 0xAC00, kLeadBase = 0x1100, kVowelBase = 0x1161, kTrailBase = 0x11A7;
constexpr char32_t kLeadCount = 19, kVowelCount = 21, kTrailCount = 28;
constexpr char32_t kSyllablesPerLead = kVowelCount * kTrailCount;
constexpr char32_t kSyllableCount = kLeadCount * kSyllablesPerLead;

// The value of a two-level generated table for `c` (0 from the tables' limit on).
template <unsigned Shift, typename TBlock, std::size_t BlockCount, typename TValue, std::size_t ValueCount>
TValue TableValue(const TBlock (&blocks)[BlockCount], const TValue (&values)[ValueCount], char32_t c)
{
    static_assert((BlockCount << Shift) == ut::kLimit, "the blocks cover the tables' code points");
    if (c >= ut::kLimit)
        return 0;
    return values[(std::size_t{blocks[c >> Shift]} << Shift) | (c & ((char32_t{1} << Shift) - 1))];
}

unsigned CombiningClass(char32_t c)
{
    return TableValue<ut::kCombiningClassShift>(ut::kCombiningClassBlocks, ut::kCombiningClassValues, c);
}

// Appends the pooled sequence at `index` (the length, then the code points),
// or `c` itself when there is none (index 0).
void AppendMapping(std::uint16_t index, char32_t c, std::u32string& out)
{
    if (index == 0) {
        out += c;
        return;
    }
    out.append(&ut::kSequences[index + 1], ut::kSequences[index]);
}

void AppendDecomposition(char32_t c, std::u32string& out)
{
    if (c - kSyllableBase < kSyllableCount) {
        const char32_t index = c - kSyllableBase;
        out += kLeadBase + index / kSyllablesPerLead;
        out += kVowelBase + index % kSyllablesPerLead / kTrailCount;
        if (index % kTrailCount != 0)
            out += kTrailBase + index % kTrailCount;
        return;
    }
    AppendMapping(TableValue<ut::kDecompositionShift>(ut::kDecompositionBlocks, ut::kDecompositionValues, c), c, out);
}

// Sorts each run of non-starters by combining class, keeping the order of
// marks of one class.
void PutInCanonicalOrder(std::u32string& text)
{
    const auto byClass = [](char32_t a, char32_t b) { return CombiningClass(a) < CombiningClass(b); };
    for (auto run = text.begin(); run != text.end();) {
        if (CombiningClass(*run) == 0) {
            ++run;
            continue;
        }
        const auto end = std::find_if(run, text.end(), [](char32_t c) { return CombiningClass(c) == 0; });
        std::stable_sort(run, end, byClass);
        run = end;
    }
}

// The primary composite of `first` and `second`, or 0 when they do not compose.
char32_t Composite(char32_t first, char32_t second)
{
    if (first - kLeadBase < kLeadCount && second - kVowelBase < kVowelCount)
        return kSyllableBase + ((first - kLeadBase) * kVowelCount + (second - kVowelBase)) * kTrailCount;
    if (first - kSyllableBase < kSyllableCount && (first - kSyllableBase) % kTrailCount == 0 &&
        second - kTrailBase - 1 < kTrailCount - 1)
        return first + (second - kTrailBase);
    const auto end = std::end(ut::kCompositions);
    const auto found = std::lower_bound(std::begin(ut::kCompositions), end, ut::TComposition{first, second, 0},
                                        [](const ut::TComposition& a, const ut::TComposition& b) {
                                            return a.First != b.First ? a.First < b.First : a.Second < b.Second;
                                        });
    return found != end && found->First == first && found->Second == second ? found->Composite : 0;
}

// Composes a text in canonical order in place: each character joins the last
// starter when nothing between them blocks it (a mark of the same or a
// higher class, or a starter).
void Compose(std::u32string& text)
{
    std::size_t starter = std::u32string::npos;
    unsigned lastClass = 0;
    std::size_t kept = 0;
    for (const char32_t c : text) {
        const unsigned cls = CombiningClass(c);
        const bool reachable = starter != std::u32string::npos && (kept == starter + 1 || lastClass < cls);
        if (reachable) {
            if (const char32_t composite = Composite(text[starter], c)) {
                text[starter] = composite;
                continue;
            }
        }
        if (cls == 0)
            starter = kept;
        lastClass = cls;
        text[kept++] = c;
    }
    text.resize(kept);
}

bool IsAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The bytes of the sequence that `lead` starts (1 for ASCII and for a stray byte).
std::size_t SequenceLength(unsigned char lead)
{
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::u32string Utf32(const std::string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = SequenceLength(lead);
        static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
        char32_t c = lead & kLeadBits[length];
        for (std::size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out += c;
        i += length;
    }
    return out;
}

std::string Utf8(const std::u32string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string Nfd(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text)
        AppendDecomposition(c, out);
    PutInCanonicalOrder(out);
    return out;
}

std::u32string Nfc(const std::u32string& text)
{
    std::u32string out = Nfd(text);
    Compose(out);
    return out;
}

std::u32string FullCaseFolding(const std::u32string& text)
{
    std::u32string out;
    out.reserve(text.size());
    for (const char32_t c : text)
        AppendMapping(TableValue<ut::kFoldingShift>(ut::kFoldingBlocks, ut::kFoldingValues, c), c, out);
    return out;
}

// The key is NFC(fold(NFD(x))), the canonical caseless match of The Unicode
// Standard (D145) written in NFC. The inner NFD is needed because folding
// does not commute with normalisation: a precomposed character may hold a
// mark whose folding differs from its own (U+1F80 holds U+0345, which folds to
// U+03B9), so folding the composed and the decomposed forms would differ. After
// the NFD, canonically equivalent names fold alike; the outer NFC then puts the
// folded text (whose foldings may have decomposed, reordered or composable
// pieces) into one canonical form. So two keys are equal exactly when the names
// are equal after normalisation and full case folding, whatever form each came in.
std::string FoldedNameKey(const std::string& text)
{
    if (IsAscii(text)) {
        // Neither normalisation nor folding changes ASCII, but for A to Z.
        std::string key = text;
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return key;
    }
    return Utf8(Nfc(FullCaseFolding(Nfd(Utf32(text)))));
}
