// The text of file:// URIs, the same on both systems; shared by the
// systems' files of the platform layer, not for callers.
#pragma once

#include <string>

namespace Platform::Uris {

// "file://" and an absolute path in program form, percent-encoded where a
// URI needs it (its bytes, UTF-8 on Windows): "/a b" gives "file:///a%20b",
// "C:/a b" gives "file:///C:/a%20b". The caller checks that the path is
// absolute on its system.
std::string FileUriOfPath(const std::string& path);

// The decoded path of a file:// URI whose host is empty or "localhost", as
// it stands after the host ("/a b", "/C:/a b"); false for any other address,
// and for one whose path holds an escape that names no byte, a zero byte or
// an encoded "/".
bool PathOfFileUri(const std::string& uri, std::string& path);

}  // namespace Platform::Uris
