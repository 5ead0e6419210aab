// Looking inside archives the writer made: their records field by field, and
// what independent readers say of them.
#pragma once

#include "support/process.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// One entry as its local header and its central record tell it.
struct TZipRecord {
    // The central record.
    std::uint16_t versionMadeBy = 0, versionNeeded = 0, flags = 0, method = 0, time = 0, date = 0;
    std::uint32_t crc = 0, compressedSize = 0, uncompressedSize = 0;
    std::uint32_t externalAttributes = 0, localOffset = 0;
    std::string name;
    // The local header.
    std::uint16_t localVersionNeeded = 0, localFlags = 0, localMethod = 0, localTime = 0, localDate = 0;
    std::uint32_t localCrc = 0, localCompressedSize = 0, localUncompressedSize = 0;
    std::uint16_t localExtraLength = 0;
    std::string localName;
    // The entry's data as it lies in the archive (compressed for method 8).
    std::string data;
};

struct TZipLayout {
    std::vector<TZipRecord> entries;  // in central directory order
    std::uint16_t diskEntries = 0, totalEntries = 0;
    std::uint32_t centralSize = 0, centralOffset = 0;
};

// Reads an archive laid out as the writer lays it: the end record at the
// very end, no comment, every record where its numbers say. Fails the test
// (ADD_FAILURE) and returns false on anything else.
bool ReadZipLayout(const std::string& bytes, TZipLayout& layout);

// Raw DEFLATE data inflated; fails the test when it is not one whole stream.
std::string Inflate(const std::string& raw);

// The independent readers run on Linux only: on Linux these helpers run
// them at once and fail the test on a refusal; on Windows (under Wine, which
// reaches none of them) they copy the archive into books-made-under-wine/
// beside the test executables, named after the test, and the native CTest
// step books_made_under_wine runs the same readers on every book there once
// the suites are done (support/check_books.py).

// `unzip -t` and Python's zipfile (testzip) both accept the archive.
void ExpectReadersAccept(const std::string& archivePath);

// epubcheck accepts the book: status 0 and no "ERROR" among its messages;
// the readers of ExpectReadersAccept accept it too on Windows.
void ExpectEpubcheckAccepts(const std::string& book);

// Runs epubcheck on the book (java, by its full path as tests may set PATH
// elsewhere): its exit status and what it printed. Linux only.
TRun RunEpubcheck(const std::string& book);

}  // namespace TestSupport
