// Text and path helpers of unit Zip. "/" is the folder separator.
#pragma once

#include <cstdint>
#include <string>

std::int32_t Min(std::int32_t a, std::int32_t b);
std::int32_t Max(std::int32_t a, std::int32_t b);

// The last character of s; s must not be empty.
char LastChar(const std::string& s);
// Shortens s by one character; s must not be empty.
void RemoveLastChar(std::string& s);
// Appends "/" unless s is empty or already ends with it.
void AddBackslash(std::string& s);
// source with every occurrence of find replaced by replace; an empty find
// changes nothing. replace must not contain find.
std::string ReplaceAll(const std::string& source, const std::string& find, const std::string& replace);
// The characters of s from the 1-based position `from` to the end; empty when
// from lies beyond the end.
std::string CopyTail(const std::string& s, std::size_t from);
// Equal ignoring case (Unicode case folding).
bool SamePath(const std::string& a, const std::string& b);

// The file-name part of a path: what follows its last "/" (the whole text when
// there is none).
std::string FileNamePart(const std::string& path);
// The extension of a path: from its last "." to the end, provided no "/"
// follows that "."; empty otherwise.
std::string ExtractExtension(const std::string& path);
// True when the extension of path equals ext (written with its dot), case
// ignored.
bool HasExtension(const std::string& path, const std::string& ext);
