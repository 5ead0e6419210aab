/*
 * Turns the table of hostile books into values that tests can loop over. HostileBooks skips blank
 * lines and those that begin with #, splits the rest at tabs and lets ReadBook choose by the
 * second field how the others are read. Escapes are undone only after a line is split into fields
 * and a field into path and content, so an escaped tab or = never acts as a separator.
 */
#include "support/hostile_books.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/tempdir.h"

namespace TestSupport {

namespace {

const std::string kFolder = QUORL_SOURCE_DIR "/tests/hostile/";

// The fields of a line, split at its tabs.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Empty fields count: a, tab, tab, b gives three. The text after the last tab is added below
    // the loop, so a line without tabs is one field.
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

// The text that a field writes with "\\", "\t", "\n" and "\xNN".
std::string Unescaped(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash that ends the field has nothing to escape and stays as it is.
        if (field[i] != '\\' || i + 1 == field.size()) {
            text += field[i];
            continue;
        }
        const char kind = field[++i];
        if (kind == 't') {
            text += '\t';
        } else if (kind == 'n') {
            text += '\n';
        } else if (kind == 'x' && i + 2 < field.size()) {
            // Here i stands on the x: for \x3D the next two characters, 3 and D, give "=", and i
            // then moves to the D, which the loop steps past.
            text += static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            text += kind;
        }
    }
    return text;
}

// The files of the fields from `first` on: "a/" a folder, "a/b=content" a
// file (a "=" of its path is written "\x3D").
std::map<std::string, std::string> FilesOf(const std::vector<std::string>& fields, std::size_t first)
{
    std::map<std::string, std::string> files;
    for (std::size_t i = first; i < fields.size(); ++i) {
        // Only the first = splits: a/b=c=d is the file a/b with the content c=d.
        const std::size_t equals = fields[i].find('=');
        if (equals == std::string::npos)
            files[Unescaped(fields[i])] = "";
        else
            files[Unescaped(fields[i].substr(0, equals))] = Unescaped(fields[i].substr(equals + 1));
    }
    return files;
}

// The book of a line of the table; false when the line is none.
bool ReadBook(const std::vector<std::string>& fields, THostileBook& book)
{
    if (fields.size() < 2)
        return false;
    book.name = fields[0];
    const std::string& outcome = fields[1];
    if (outcome == "opens" || outcome == "opens-where-kept") {
        // With a kept part the third field names it, and the files start at index 3 instead of 2.
        const bool kept = outcome == "opens-where-kept";
        if (kept && fields.size() < 3)
            return false;
        book.outcome = THostileOutcome::Opens;
        book.keptPart = kept ? Unescaped(fields[2]) : "";
        book.files = FilesOf(fields, kept ? 3 : 2);
    } else if (outcome == "refused" || outcome == "raised") {
        if (fields.size() < 3)
            return false;
        book.outcome = outcome == "refused" ? THostileOutcome::Refused : THostileOutcome::Raised;
        book.said = Unescaped(fields[2]);
        book.files = FilesOf(fields, 3);
    } else if (outcome == "no-mimetype" && fields.size() == 2) {
        // This outcome takes no more fields; a line with extra ones is reported as unreadable.
        book.outcome = THostileOutcome::NoMimeType;
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::vector<THostileBook> HostileBooks()
{
    std::vector<THostileBook> books;
    std::istringstream table(ReadFile(kFolder + "books.tsv"));
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        THostileBook book;
        if (ReadBook(Fields(line), book))
            books.push_back(book);
        else
            ADD_FAILURE() << "not a line of the table: " << line.substr(0, 200);
    }
    return books;
}

std::string HostileBookBytes(const std::string& name)
{
    return ReadFile(kFolder + "books/" + name);
}

}  // namespace TestSupport
