// The temporary copies of books that this tool leaves in the temp folder.
#pragma once

#include <string>

// True for a file name (the last part of a path) that marks a temporary copy
// of a book: with the letters A to Z lowered it begins with TempNamePrefix
// ("~quorl_epub"). The ".epub" at its end is the listing's business.
bool IsTempCopyName(const std::string& name);

// Wipes the temporary copies of books under GetTempFolder(), of this run, of
// earlier ones and of other running instances: every file found by
// ListFiles(GetTempFolder(), "*.epub") whose name IsTempCopyName, walked from
// the last found to the first, provided it is a regular file (a symbolic
// link is neither wiped nor followed) that the current user owns and that
// does not lie at `bookPlace`, the final place of the book being edited
// (Platform::FinalPlace; empty: none), which may itself be such a copy. A
// copy that another program holds open stays (see WipeFile). Reports nothing.
void SweepTempCopies(const std::string& bookPlace);
