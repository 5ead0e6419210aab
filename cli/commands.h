// The commands of qepub. Each gets the arguments after its own name (as many
// as it declares) and its options, and returns the exit status.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "check/problem.h"
#include "cli/options.h"

// Exit statuses of qepub.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;  // a refused or failed book
constexpr int kExitUsage = 2;    // a wrong command line

// Prints the message on stderr; returns kExitRefused.
int Refuse(const std::string& message);

// Prints each problem on a line of its own (ProblemLine), in the order given,
// then a last line with the counts ("2 errors, 1 warning").
void PrintProblems(std::FILE* stream, const TProblems& problems);

// Runs one command. An error the platform raises ("Cannot create file ...",
// "Out of memory") is printed with the full-stop rule and refuses the book.
struct TCommand {
    const char* name;
    const char* arguments;  // as the usage shows them: "BOOK DIR"
    const char* summary;
    std::size_t argumentCount;
    int (*run)(const std::vector<std::string>& arguments, const TCommandOptions& options);
};

// qepub unpack BOOK DIR: unpacks the book into the new folder DIR with the
// window's checks and messages (on stderr), without its "mimetype" file. A
// refused book leaves no DIR behind; an existing DIR is refused untouched.
// Ended from outside once DIR is made (Ctrl+C, SIGTERM, SIGHUP;
// Platform::TEndRequestCatcher), it finishes the files being written, removes
// DIR (Platform::RemoveTree) and ends the process as the request would have.
// The files are inflated and written as `options` says (TCommandWork).
int UnpackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options);

// qepub pack DIR BOOK: packs the folder into the book as the window saves it
// ("mimetype" stored first, then every file, sorted, deflated), replacing
// BOOK only when the new book is complete. Editors' leftovers are left out,
// each named on stderr (`Left out "<path>": an editor's leftover.`). A root
// "mimetype" file of DIR (as unzip leaves it) is the book's own and not
// packed again when it begins with "application/epub+zip"; any other refuses
// the packing. A failure prints `Cannot save "BOOK": <reason>.` on stderr.
// The files are read and deflated as `options` says (TCommandWork); the book
// is the same whatever the job count. The folder's checks (CheckFolder) run
// on a thread of their own while it packs, and what they find is printed on
// stderr (PrintProblems) once the book is written; they never stop it (a
// failed packing prints only its own reason). With
// --strict they run first instead, and an error refuses the packing: the
// problems are printed, no book is written, the status is kExitRefused.
int PackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options);

// qepub repack BOOK: rewrites the book in place as a save lays it out
// ("mimetype" stored first, every other file deflated, sorted, no extra
// fields, data descriptors or folder entries), keeping the compressed bytes
// of each deflated entry once inflating it has shown them sound
// (RepackEpub). A book the window would not open is refused with the open's
// message and left untouched; a failed write leaves it as it was. What the
// repack changed in its packing is told on stderr, a line each
// (`Repacked "BOOK": the "mimetype" entry was compressed; it is stored now.`).
// The files are read and deflated as `options` says (TCommandWork).
int RepackCommand(const std::vector<std::string>& arguments, const TCommandOptions& options);

// qepub kept: prints a line per work folder that a window which is gone
// left with its record (FindKeptFolders): book, folder, the date of its
// newest file, "changed" or "unchanged", tab-separated; status 0. With
// --discard FOLDER, wipes that folder as a close does, when it is one of
// them; otherwise says why, kExitRefused.
int KeptCommand(const std::vector<std::string>& arguments, const TCommandOptions& options);

// qepub check BOOK|DIR: checks the book (CheckBook) or the folder
// (CheckFolder) and prints every problem on stdout (PrintProblems), errors
// first. kExitRefused when there is an error, kExitSuccess otherwise.
int CheckCommand(const std::vector<std::string>& arguments, const TCommandOptions& options);
