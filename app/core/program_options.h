// The window program's information options: --help (-h) and --version,
// answered before any window is made.
#pragma once

#include <string>
#include <vector>

// The answer to the first of --help, -h and --version among `arguments`
// (the program's arguments after its name), wherever it stands: the usage,
// with the face's `faceNote` (whole lines, may be empty) before its exit
// status line, or "quorl_epub <version>\n". Empty when none is there.
std::string InformationAnswer(const std::vector<std::string>& arguments, const std::string& faceNote);
