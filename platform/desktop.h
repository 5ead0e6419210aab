// What the desktop knows about programs: the default program for a type of
// file or an address, and starting it on a file, a folder or an address.
//
// Separate from platform.h because it reads the desktop's registry of
// programs, which only the window needs.
//
// Programs are started by us and never through a shell, so that a program
// that cannot run is seen as a failed start.
#pragma once

#include <string>

namespace Platform {

// The full path of the user's text editor for the "Edit File..." button:
// the desktop's default program for plain text, when it is a graphical
// program (no terminal) started as the program alone or with one file
// argument, and is found on PATH; otherwise the first of gnome-text-editor,
// gedit, kate, kwrite, mousepad, pluma, xed and geany found on PATH. (On
// Windows: Notepad.) Empty when there is none.
std::string DefaultTextEditor();

// The name by which the desktop knows the user's EPUB reader (a desktop
// entry id such as "reader.desktop" here): the desktop's default program for
// EPUB books, unless that is this tool itself or a program that takes EPUB
// books only as ZIP archives; then the first other program that claims EPUB
// books itself, in the desktop's recommended order. Empty when there is
// none.
std::string EpubReader();

// Starts the program that the desktop knows as `appId` (EpubReader's answer)
// on `uri`, detached, with the command line that the desktop gives it for
// one file: on Linux its desktop entry's Exec line with the file field code
// (%f %F %u %U) standing for the one file (the local path for %f and %F, the
// URI for %u and %U; `uri` itself when it names no local file), %i for
// "--icon" and the Icon value, %c for its name, %k for its desktop file, %%
// for "%", and every other field code dropped; an Exec line without a file
// field code gets the file as its last argument. False, and nothing started,
// for an unknown program, one that needs a terminal or has no usable
// command line, or one that could not be started; true when the program
// started.
bool StartApplication(const std::string& appId, const std::string& uri);

// Starts the desktop's default program for `uri` on it, as StartApplication
// does: the program for its scheme (https), else for the type of what it
// names (a folder's: the file manager). True when the program started;
// false when there is no such program or it could not be started.
bool OpenWithDefaultApplication(const std::string& uri);

// True when `path` names, through symbolic links, a regular file that the
// current user may run (a program for StartDetached).
bool IsProgramFile(const std::string& path);

// What the dialog that chooses a program offers and where it starts.
struct TProgramChoice {
    const char* filterName;  // the name of its one filter
    const char* pattern;     // that filter's pattern; "" for every file
    std::string folder;      // the system's folder of programs, "/"-ending; empty when it names none
};
// On Linux "All files" (programs have no extension) in /usr/bin/; on Windows
// "Executable files" (*.exe) in the Program Files folder.
TProgramChoice ProgramChoice();

// The file:// URI of an absolute path, its bytes percent-encoded where a URI
// needs it; empty for a relative path.
std::string FileUri(const std::string& path);

// What a person opens by hand for `uri`: the local path of a file:// URI
// (FileUri's reverse) as the system writes it (PathForOutside), any other
// address as it stands.
std::string PathOrAddress(const std::string& uri);

// The address of the help page: the file:// URI of the installed copy (the
// data folder's en/help/quorl_epub.htm), else of the copy in the source tree
// that the program was built from (docs/en/help/quorl_epub.htm), as when it
// runs from its build folder; when neither exists, the online page
// https://quorl.example/en/help/quorl_epub.htm.
std::string HelpPageAddress();

}  // namespace Platform
