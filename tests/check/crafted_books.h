// Small books and folders made in code, each with one problem and what the
// checks must report of it.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "check/problem.h"
#include "support/zipbuilder.h"

namespace CheckTest {

// One problem as a test expects it: the code in the sentence's brackets, the
// level, the file.
struct TExpected {
    std::string Code;
    TProblemLevel Level = TProblemLevel::Error;
    std::string File;
    bool operator==(const TExpected& other) const
    {
        return Code == other.Code && Level == other.Level && File == other.File;
    }
};

// The files of a well-formed EPUB 3 book, but "mimetype": path -> content.
using TFiles = std::map<std::string, std::string>;
TFiles GoodFiles();

// A book's archive made of `files`: a stored "mimetype" first (last when
// `mimeTypeLast`), every file deflated in path order, each entry handed to
// `change` (when given) as it is added.
std::string BookOf(const TFiles& files, const std::function<void(TestSupport::TZipEntry&)>& change = {},
                   bool mimeTypeLast = false);

struct TCraftedBook {
    std::string Name;                                   // for the test's messages and the book's file name
    std::function<void(TFiles&)> ChangeFiles;           // what is changed in GoodFiles (may be empty)
    std::function<std::string(const TFiles&)> Archive;  // the archive of the files; empty: BookOf
    std::vector<TExpected> Expected;                    // exactly what the checks report, in report order
    bool EpubcheckHasTheCode = true;                    // EPUBCheck reports the first expected code too
};

// For GoogleTest's messages.
void PrintTo(const TExpected& expected, std::ostream* out);

// The table: a good book first (it expects nothing), then one book per fault.
const std::vector<TCraftedBook>& CraftedBooks();

// The bytes of the book the row describes.
std::string BuildBook(const TCraftedBook& book);

// The problems as TExpected, the code taken from the sentence's last
// brackets ("" when there are none).
std::vector<TExpected> Reported(const TProblems& problems);

}  // namespace CheckTest
