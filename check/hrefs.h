// Hrefs of a package document as paths inside the book.
#pragma once

#include <optional>
#include <string>

// The path inside the book that `href` names when it is read from the
// document at `documentPath` ("OEBPS/content.opf"): the fragment ("#...")
// dropped, %XX escapes decoded, resolved against the document's folder with
// "." and ".." parts taken out. None for an href with a scheme
// ("http://...", "data:..."), an empty one, a bad escape, and one whose ".."
// parts climb above the book.
std::optional<std::string> ResolveHref(const std::string& documentPath, const std::string& href);
