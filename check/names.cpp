#include "check/names.h"

#include "check/unicode.h"
#include "zip/text.h"

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

// The longest name part, in bytes, that the container's file systems keep.
constexpr std::size_t kLongestNamePart = 255;

// True for the characters that readers refuse in a name: the ones Windows
// forbids, the controls, private-use characters, noncharacters, the specials
// block and the language tag.
bool IsForbidden(char32_t c)
{
    switch (c) {
    case '"':
    case '*':
    case ':':
    case '<':
    case '>':
    case '?':
    case '\\':
    case '|': return true;
    default: break;
    }
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) ||                    // C0, DEL, C1
           (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000 ||            // private use, planes 15 and 16
           (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE ||  // noncharacters
           (c >= 0xFFF0 && c <= 0xFFFF) || c == 0xE0001;
}

// A character as a sentence shows it: quoted when it is printable ASCII,
// "U+0007" otherwise.
std::string ShownCharacter(char32_t c)
{
    if (c > 0x20 && c < 0x7F)
        return "\"" + std::string(1, static_cast<char>(c)) + "\"";
    char shown[16];
    std::snprintf(shown, sizeof shown, "U+%04X", static_cast<unsigned>(c));
    return shown;
}

// The sentence naming the distinct forbidden characters of a UTF-8 name
// part, in their order; empty when it holds none.
std::string ForbiddenCharacters(const std::string& part)
{
    std::u32string found;
    for (const char32_t c : Utf32(part)) {
        if (IsForbidden(c) && found.find(c) == std::u32string::npos)
            found += c;
    }
    if (found.empty())
        return {};
    std::string list;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i > 0)
            list += i + 1 == found.size() ? " and " : ", ";
        list += ShownCharacter(found[i]);
    }
    const char* noun = found.size() == 1 ? "the character " : "the characters ";
    return std::string("the name holds ") + noun + list + ", which readers do not allow (PKG-009)";
}

void Report(TProblems& problems, TProblemLevel level, std::string_view path, std::string text)
{
    TProblem problem;
    problem.Level = level;
    problem.File = std::string(path);
    problem.Text = std::move(text);
    problems.push_back(std::move(problem));
}

// The checks of one part of a path, a folder's name or the file's;
// `path` is the path up to and including that part.
void CheckPart(std::string_view path, std::string_view partView, TProblems& problems)
{
    const std::string part(partView);
    if (!IsWellFormedUtf8(part)) {
        Report(problems, TProblemLevel::Error, path, "the name is not valid UTF-8 (PKG-027)");
    } else if (std::string forbidden = ForbiddenCharacters(part); !forbidden.empty()) {
        Report(problems, TProblemLevel::Error, path, std::move(forbidden));
    }
    if (part.back() == '.')
        Report(problems, TProblemLevel::Error, path, "the name ends in \".\", which readers do not allow (PKG-011)");
    if (part.size() > kLongestNamePart) {
        Report(problems, TProblemLevel::Error, path,
               "the name is " + std::to_string(part.size()) + " bytes long, over the " +
                   std::to_string(kLongestNamePart) + " a name may have (the container rules' 255-byte limit)");
    }
    if (part.find(' ') != std::string::npos)
        Report(problems, TProblemLevel::Warning, path,
               "the name holds a space, which some readers mishandle (PKG-010)");
}

}  // namespace

TProblems CheckNames(const std::vector<std::string>& paths)
{
    TProblems problems;
    std::unordered_set<std::string_view> checkedFolders;
    std::unordered_map<std::string, const std::string*> pathByKey;
    pathByKey.reserve(paths.size());
    for (const std::string& path : paths) {
        const std::string_view whole(path);
        std::size_t start = 0;
        for (std::size_t slash = whole.find('/'); slash != std::string_view::npos; slash = whole.find('/', start)) {
            const std::string_view folder = whole.substr(0, slash);
            if (slash > start && checkedFolders.insert(folder).second)
                CheckPart(folder, whole.substr(start, slash - start), problems);
            start = slash + 1;
        }
        if (start < whole.size())
            CheckPart(whole, whole.substr(start), problems);

        if (!IsWellFormedUtf8(path))
            continue;
        const auto [earlier, isNew] = pathByKey.emplace(FoldedNameKey(path), &path);
        if (!isNew) {
            Report(problems, TProblemLevel::Error, path,
                   "the name is the same as \"" + *earlier->second +
                       "\" to a reader that ignores case and Unicode normalisation (OPF-060)");
        }
    }
    return problems;
}
