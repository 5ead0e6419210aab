// The names of the temporary files that saves make beside a file; shared by
// the systems' files of the platform layer, not for callers.
#pragma once

#include <cstddef>
#include <string>

namespace Platform::Replacing {

// What CreateTempBeside adds to the name of the file it stands in for; six
// random letters and digits follow.
constexpr char kTempInfix[] = ".quorl_epub-";
constexpr std::size_t kTempRandomLength = 6;

// True for a name that CreateTempBeside gives a file beside one named `base`.
bool IsTempNameOf(const std::string& name, const std::string& base);

}  // namespace Platform::Replacing
