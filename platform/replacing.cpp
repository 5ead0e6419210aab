// The parts of replacing a file that both systems share.
#include "platform/replacing.h"

#include "platform/platform.h"

#include <cctype>

namespace Platform {

bool Replacing::IsTempNameOf(const std::string& name, const std::string& base)
{
    const std::string prefix = base + kTempInfix;
    // With the length fixed here, the loop below sees exactly kTempRandomLength characters after
    // the prefix.
    if (name.size() != prefix.size() + kTempRandomLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    // isalnum is undefined for a negative char, so a byte above 127 has to go through unsigned
    // char.
    for (std::size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool SameFileUnchanged(const TFileIdentity& a, const TFileIdentity& b)
{
    // Two files that were both not found do not count as unchanged, even if all other fields
    // agree.
    return a.found && b.found && a.device == b.device && a.file == b.file && a.size == b.size &&
           a.mtimeSeconds == b.mtimeSeconds && a.mtimeNanoseconds == b.mtimeNanoseconds &&
           a.ctimeSeconds == b.ctimeSeconds && a.ctimeNanoseconds == b.ctimeNanoseconds;
}

}  // namespace Platform
