// The checks that a book and a folder share: the names of every file, the
// container, the XML of the documents, the manifest.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/problem.h"

// The files of a book or a folder as the checks see them.
struct TBookFiles {
    // Every file's path, "/"-separated, as inside the book.
    std::vector<std::string> Paths;
    // Reads the whole file at one of Paths into `content`. False when it
    // cannot, with `why`: a sentence in the project's words ending with its
    // code in brackets.
    std::function<bool(const std::string& path, std::string& content, std::string& why)> Read;
    // True for a path whose XML is to be read when it is an XML document
    // (.opf .ncx .xhtml .xml .svg .smil, case ignored). The container and
    // the package documents are read whatever it says, for their links.
    std::function<bool(const std::string& path)> ReadsXmlOf;
};

// Every problem of the names (CheckNames), the container (RSC-002, RSC-016,
// RSC-003, OPF-002), the documents' XML (RSC-016, with line and column) and
// the manifests of the container's package documents (RSC-001 for an item
// whose file is missing; OPF-003, a warning, for a file that no manifest
// lists, but "mimetype", META-INF/ files, the package documents and editors'
// leftovers), in no particular order. A file that cannot be read is one
// problem of its own. Reads each file at most once.
TProblems CheckBookFiles(const TBookFiles& files);

// True for a path whose extension names an XML document the checks read.
bool IsXmlDocumentPath(const std::string& path);
