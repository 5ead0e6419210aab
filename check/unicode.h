// Unicode for names: canonical normalisation and full case
// folding, on tables generated at build time from the Unicode Character
// Database (tools/make-unicode-tables). No toolkit, the same on every system.
#pragma once

#include <string>

// The key under which two names are "the same" to a reader: canonical normalisation (NFC) and
// full case folding (CaseFolding.txt C+F), applied so that equal keys <=> equal names after both.
// `text` must be well-formed UTF-8 (IsWellFormedUtf8).
std::string FoldedNameKey(const std::string& text);

// The code points of `text`, which must be well-formed UTF-8.
std::u32string Utf32(const std::string& text);

// `text` in UTF-8. Every code point must be a scalar value (no surrogates, none past U+10FFFF).
std::string Utf8(const std::u32string& text);

// The canonical decomposition (NFD) of `text`: every character decomposed canonically, Hangul
// syllables into their jamo, then the combining marks put in canonical order.
std::u32string Nfd(const std::u32string& text);

// The canonical composition (NFC) of `text`: its NFD with every primary composite composed again
// (composition exclusions, singletons and non-starter decompositions never compose).
std::u32string Nfc(const std::u32string& text);

// `text` with the full case folding applied to each character (the mappings of status C and F:
// "ß" gives "ss"). The result may not be normalised even when `text` was.
std::u32string FullCaseFolding(const std::u32string& text);
