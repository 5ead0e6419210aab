// Text and path helpers of unit Zip. "/" is the folder separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::int32_t Max(std::int32_t a, std::int32_t b);

// `c` with the letters A to Z lowered; every other byte, those of UTF-8
// sequences included, as it is, whatever the locale.
char LowerAscii(char c);
// The characters of s from the 1-based position `from` to the end; empty when
// from lies beyond the end.
std::string CopyTail(const std::string& s, std::size_t from);

// The extension of a path: from its last "." to the end, provided no "/"
// follows that "."; empty otherwise.
std::string ExtractExtension(const std::string& path);
// True when the extension of path equals ext (written with its dot), case
// ignored.
bool HasExtension(const std::string& path, const std::string& ext);

// A number as a sentence writes it, its digits grouped in threes: "65,535".
std::string GroupedNumber(std::uint64_t number);

// The length of the well-formed UTF-8 sequence that starts at byte `at` of
// `text` (shortest form, no surrogate, nothing above U+10FFFF): 1 for an
// ASCII byte, 0 when no such sequence starts there.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);
// True when all of `text` is well-formed UTF-8.
bool IsWellFormedUtf8(const std::string& text);
// A name as a message shows it: between double quotes, each control
// character (C0, DEL, C1) and each byte that is no part of well-formed UTF-8
// written as "\x" and two hex digits ("\x00"); everything else as it is.
std::string QuotedName(const std::string& name);
