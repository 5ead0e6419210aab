// What the desktop knows about programs: the user's default applications,
// and starting them on a file, a folder or an address.
//
// Separate from platform.h because it reads the desktop's application
// registry (GIO on Linux), which only the window needs.
//
// Applications are started by us, never by GIO's own launch (which reports
// success even when the program cannot run) and never through a shell: the
// Exec line of the application's desktop entry, its field codes expanded,
// goes to StartDetached.
#pragma once

#include <string>

namespace Platform {

// The full path of the user's text editor for the "Edit File..." button:
// the executable of the desktop's default application for text/plain, when
// it is a graphical program (no terminal) started as the program alone or
// with one file argument, and is found on PATH; otherwise the first of
// gnome-text-editor, gedit, kate, kwrite, mousepad, pluma, xed and geany found
// on PATH. Empty when there is none.
std::string DefaultTextEditor();

// The desktop entry id (such as "reader.desktop") of the user's EPUB reader:
// the desktop's default application for application/epub+zip, unless that is
// this tool's own entry (quorl_epub.desktop) or an application that takes
// EPUB books only as ZIP archives; then the first other application that
// claims application/epub+zip itself, in GIO's recommended order. Empty when
// there is none.
std::string EpubReader();

// Starts the application of the desktop entry `appId` on `uri`, detached:
// its Exec line with the file field code (%f %F %u %U) standing for the one
// file (the local path for %f and %F, the URI for %u and %U; `uri` itself
// when it names no local file), %i for "--icon" and the Icon value, %c for
// its name, %k for its desktop file, %% for "%", and every other field code
// dropped. An Exec line without a file field code gets the file as its last
// argument. False, and nothing started, for an unknown entry, an entry that
// needs a terminal or has no usable Exec line, or a program that could not
// be started; true when the program started.
bool StartApplication(const std::string& appId, const std::string& uri);

// Starts the desktop's default application for `uri` on it, as
// StartApplication does: the handler of its scheme (x-scheme-handler/https),
// else of the content type of what it names (inode/directory for a folder).
// True when the program started; false when there is no such application
// or it could not be started.
bool OpenWithDefaultApplication(const std::string& uri);

// True when `path` names, through symbolic links, a regular file that the
// current user may run (a program for StartDetached).
bool IsProgramFile(const std::string& path);

// The file:// URI of an absolute path, its bytes percent-encoded where a URI
// needs it; empty for a relative path.
std::string FileUri(const std::string& path);

// What a person opens by hand for `uri`: the local path of a file:// URI
// (FileUri's reverse), any other address as it stands.
std::string PathOrAddress(const std::string& uri);

// The address of the help page: the file:// URI of the installed copy (the
// data folder's en/help/quorl_epub.htm), else of the copy in the source tree
// that the program was built from (docs/en/help/quorl_epub.htm), as when it
// runs from its build folder; when neither exists, the online page
// https://quorl.example/en/help/quorl_epub.htm.
std::string HelpPageAddress();

}  // namespace Platform
