// What the checks of a book or a folder find, and how it is said.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

enum class TProblemLevel { Error, Warning };

// One thing a reader or EPUBCheck would reject (Error) or that may misbehave (Warning).
struct TProblem {
    TProblemLevel Level = TProblemLevel::Error;
    std::string File;  // the file's path inside the book ("OEBPS/Text/ch3.xhtml"); empty: the book itself
    int Line = 0;      // 0: none
    int Column = 0;    // 0: none
    std::string Text;  // the sentence, ending with the code in brackets: "the tag \"p\" is not closed (RSC-016)"
};
using TProblems = std::vector<TProblem>;

// "OEBPS/Text/ch3.xhtml, line 12, column 5: the tag \"p\" is not closed (RSC-016)"
// (", line L" and ", column C" only when known; no file: the text alone).
std::string ProblemLine(const TProblem& problem);

// Puts the problems in the order of a report: errors first, then warnings,
// each in the order of their files' paths (byte order; the book itself
// first), then by line and column; problems of one place keep their order.
void SortProblems(TProblems& problems);

// How many of the problems are errors.
std::size_t ErrorCount(const TProblems& problems);

// "2 errors, 1 warning": the counts of a report ("0 errors, 0 warnings" when empty).
std::string ProblemCounts(const TProblems& problems);
