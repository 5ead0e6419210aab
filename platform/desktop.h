// What the desktop knows about programs: the user's default applications.
//
// Separate from platform.h because it reads the desktop's application
// registry (GIO on Linux), which only the window needs.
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

}  // namespace Platform
