// Settings in an INI file: read with the rules of the classic profile-string
// reader, written in place of the key's line, the file replaced by the safe
// replace that saves use. The
// same text and rules on every system, on the platform layer's own calls.
//
// Values are plain text: no escapes, no length cap. QSettings is not used, as
// it escapes backslashes and renames a [General] section.
#include "platform/shared/folder_chain.h"
#include "platform/platform.h"

namespace Platform {

namespace {

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The file's lines, each without its "\n".
std::vector<std::string> SplitLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The section a line opens ("[ name ]" gives "name"); false for other lines.
bool SectionOf(const std::string& line, std::string& section)
{
    const std::string text = Trimmed(line);
    if (text.empty() || text.front() != '[')
        return false;
    const std::size_t close = text.find(']');
    section = Trimmed(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// The key and raw value of a "key = value" line; false for other lines
// (comments, blank lines, lines without "=").
bool KeyOf(const std::string& line, std::string& key, std::string& value)
{
    const std::string text = Trimmed(line);
    const std::size_t equals = text.find('=');
    if (text.empty() || text.front() == ';' || equals == std::string::npos)
        return false;
    key = Trimmed(text.substr(0, equals));
    value = Trimmed(text.substr(equals + 1));
    return true;
}

// Where a key lives in the lines: its section's header line and the key's own
// line, each npos when missing. `sectionEnd` is the line after the section's
// last non-blank line.
struct TKeyPlace {
    std::size_t section = std::string::npos;
    std::size_t sectionEnd = std::string::npos;
    std::size_t key = std::string::npos;
    std::string value;
};

// The first section of that name, and in it the first line of that key;
// names compare without regard to case.
TKeyPlace FindKey(const std::vector<std::string>& lines, const std::string& section, const std::string& key)
{
    TKeyPlace place;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string name, value;
        if (SectionOf(lines[i], name)) {
            if (inSection)
                break;
            inSection = place.section == std::string::npos && SameText(name, section);
            if (inSection) {
                place.section = i;
                place.sectionEnd = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!Trimmed(lines[i]).empty())
            place.sectionEnd = i + 1;
        if (place.key == std::string::npos && KeyOf(lines[i], name, value) && SameText(name, key)) {
            place.key = i;
            place.value = value;
        }
    }
    return place;
}

// The most a settings file may hold. A larger one is no settings file of
// ours, and reading it whole could take all memory and time.
constexpr std::size_t kMostSettingsBytes = 1 << 20;

// The whole file; false when it cannot be read or holds more than
// kMostSettingsBytes (TErrorKind::FileTooLarge). `missing`: there is no file.
bool ReadWholeFile(const std::string& path, std::string& content, bool& missing)
{
    content.clear();
    TFileStamp stamp;
    const TFile file = OpenForReading(path, stamp);
    if (!file.IsOpen()) {
        const TError error = LastError();
        missing = !StatEntry(path).found;
        RestoreLastError(error);
        return false;
    }
    char buffer[65536];
    // Checked as it is read too: the file may grow meanwhile.
    while (stamp.size <= static_cast<std::int64_t>(kMostSettingsBytes) && content.size() <= kMostSettingsBytes) {
        const std::int64_t n = ReadSome(file, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        content.append(buffer, static_cast<std::size_t>(n));
    }
    RestoreLastError(ErrorOf(TErrorKind::FileTooLarge));
    return false;
}

// A quoted value loses its quotes, if both ends carry the same kind.
std::string Unquoted(const std::string& value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Creates the folder of `path` and the missing ones above it, for the
// current user only.
bool MakeFoldersFor(const std::string& path)
{
    return Folders::MakeFolderChain(FolderPartOf(path), TFolderAccess::OwnerOnly);
}

// Puts `content` in place of the file `path` by the safe replace that saves
// use, keeping the old file's permissions. False, `path` untouched, on
// failure.
bool ReplaceFile(const std::string& path, const std::string& content)
{
    TReplacingFile file;
    if (!file.Create(path) || !WriteAll(file.Output(), content.data(), content.size())) {
        file.Abandon();
        return false;
    }
    file.Commit();
    return file.Replaced();  // the new name is in place; a lost folder flush changes nothing now
}

}  // namespace

std::string ReadIniString(const std::string& path, const std::string& section, const std::string& key,
                          const std::string& fallback)
{
    std::string content;
    bool missing = false;
    if (!ReadWholeFile(path, content, missing))
        return fallback;
    const TKeyPlace place = FindKey(SplitLines(content), section, key);
    return place.key == std::string::npos ? fallback : Unquoted(place.value);
}

void WriteIniString(const std::string& path, const std::string& section, const std::string& key,
                    const std::string& value)
{
    // A line break in any part, or a name that ends the section or the key
    // early, would make another file than the one asked for.
    const bool fits = (section + key + value).find_first_of("\r\n") == std::string::npos &&
                      section.find(']') == std::string::npos && key.find('=') == std::string::npos &&
                      !Trimmed(key).empty() && Trimmed(key) == key && Trimmed(section) == section;
    // Where the link points, so that a linked settings file stays linked.
    const std::string target = FinalLinkTarget(path);
    std::string content;
    bool missing = false;
    if (!fits || target.empty() || (!ReadWholeFile(target, content, missing) && !missing) || !MakeFoldersFor(target))
        RaiseIniWriteError(path);

    std::vector<std::string> lines = SplitLines(content);
    const std::string lineEnd =
        !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' ? "\r\n" : "\n";
    // Blanks around a value, or quotes at both ends, would be lost when it is
    // read: such a value is written in quotes.
    const bool quote = Trimmed(value) != value || Unquoted(value) != value;
    const std::string keyLine = key + "=" + (quote ? "\"" + value + "\"" : value);
    const TKeyPlace place = FindKey(lines, section, key);
    if (place.key != std::string::npos) {
        lines[place.key] = keyLine;
    } else if (place.section != std::string::npos) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.sectionEnd), keyLine);
    } else {
        lines.push_back("[" + section + "]");
        lines.push_back(keyLine);
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        // A line read with its "\r" keeps it; the new lines get the file's ending.
        text += !line.empty() && line.back() == '\r' ? "\n" : lineEnd;
    }
    if (!ReplaceFile(target, text))
        RaiseIniWriteError(path);
}

}  // namespace Platform
