// The temporary copies of books that this tool leaves in the temp folder.
#pragma once

#include <string>

// True for a file name (the last part of a path) that marks a temporary copy
// of a book: with the letters A to Z lowered it begins with TempNamePrefix
// ("~quorl_epub"). What may follow is the sweep's business.
bool IsTempCopyName(const std::string& name);

// Wipes the temporary copies of books in GetTempFolder(), of this run, of
// earlier ones and of other running instances, and what a packing cut short
// left there: every file at the top of the temp folder whose name
// IsTempCopyName and ends as the tool's temporary files do (".epub";
// ".epub.quorl_epub-XXXXXX", a copy half written), provided it is a regular
// file (a symbolic link is neither wiped nor followed) that the current user
// owns and that does not lie at `bookPlace`, the final place of the book
// being edited (Platform::FinalPlace; empty: none), which may itself be such
// a copy. The temp folder's folders are never read: no copy is made in them.
// A file that another program holds open stays, and so does a read-only one
// (see WipeFile). Reports nothing.
void SweepTempCopies(const std::string& bookPlace);
