// The hostile and broken books of tests/hostile/books/ and the table of what
// reading each one as an EPUB gives (tests/hostile/books.tsv, written with
// the books by tests/hostile/make_books.py, which tells its columns).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace TestSupport {

enum class THostileOutcome {
    Opens,       // every file is written
    Refused,     // refused for a reason
    Raised,      // a file cannot be made: the platform's creation error
    NoMimeType,  // no proper "mimetype" entry
};

struct THostileBook {
    std::string name;  // the file's name in tests/hostile/books/
    THostileOutcome outcome = THostileOutcome::Opens;
    // Opens: a name part that the book needs the file system to keep; where
    // it is not kept, the book is refused for it before anything is
    // written. Empty when the book needs none.
    std::string keptPart;
    // Refused: the reason the extraction gives; Raised: the path below the
    // folder of the file that cannot be made.
    std::string said;
    // Opens: everything below the folder ("a/" for a folder, with ""), the
    // "mimetype" entry never among it; Refused, Raised: what the extraction
    // leaves there.
    std::map<std::string, std::string> files;
};

// Every book of the table, in its order; fails the test (ADD_FAILURE) on a
// line it cannot read.
std::vector<THostileBook> HostileBooks();

// The bytes of the book of this name in tests/hostile/books/.
std::string HostileBookBytes(const std::string& name);

}  // namespace TestSupport
