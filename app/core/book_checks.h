// What the window says about the checks' findings: before a save, and after
// the open of a badly packed book.
#pragma once

#include <string>

#include "check/problem.h"

// The question before a save of a folder whose checks found errors: the
// first line, then up to ten of the errors, one a line (then "and N more"),
// then the question.
//   The book has problems that EPUB readers may reject:
//   OEBPS/ch3.xhtml, line 12, column 5: the tag "p" is not closed (RSC-016)
//   Save anyway?
std::string SaveProblemsQuestion(const TProblems& problems);

// The notice after the open of a book `path` whose packing has errors (the
// errors of `problems`, listed as SaveProblemsQuestion lists them), saying
// that a save repacks it correctly.
std::string BadPackingMessage(const std::string& path, const TProblems& problems);
