/*
 * Makes EPUB archives in memory from a map of paths to contents, and turns what the checks
 * reported into values a test can compare. BuildBook starts from GoodFiles, lets a row of
 * CraftedBooks change the files, and then packs them through BookOf or the row's own archive
 * function. Faults in the files are made before packing, faults in the archive during it. Reported
 * does the other half, cutting the code out of each problem's sentence.
 */
#include "crafted_books.h"

#include <ostream>

namespace CheckTest {

using TestSupport::TZipBuilder;
using TestSupport::TZipEntry;

namespace {

constexpr TProblemLevel E = TProblemLevel::Error;
constexpr TProblemLevel W = TProblemLevel::Warning;

const char kContainer[] =
    "<?xml version=\"1.0\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "  <rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>\n"
    "</container>\n";

// `items` goes in as raw XML, its paths relative to OEBPS/. AddListed searches for the closing
// manifest tag with its two leading spaces, so the indentation here is part of what it relies on.
std::string Package(const std::string& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"id\">\n"
           "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
           "    <dc:identifier id=\"id\">urn:uuid:5b0e7f4c-0f39-4a49-9a43-2f4b1f0c9d11</dc:identifier>\n"
           "    <dc:title>Checks</dc:title><dc:language>en</dc:language>\n"
           "    <meta property=\"dcterms:modified\">2025-01-01T00:00:00Z</meta>\n"
           "  </metadata>\n"
           "  <manifest>\n"
           "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n"
           "    <item id=\"ch1\" href=\"Text/ch1.xhtml\" media-type=\"application/xhtml+xml\"/>\n" +
           items +
           "  </manifest>\n"
           "  <spine><itemref idref=\"ch1\"/></spine>\n"
           "</package>\n";
}

std::string Page(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">\n"
           "<head><title>Checks</title></head>\n<body>" +
           body + "</body>\n</html>\n";
}

// Filled in when the program starts, so GoodFiles must not be called while another source file's
// globals are being initialised: this string might not be built yet.
const std::string kNav = Page("<nav epub:type=\"toc\"><ol><li><a href=\"Text/ch1.xhtml\">One</a></li></ol></nav>");

// A file of the book listed in the manifest by `href` (relative to OEBPS/).
void AddListed(TFiles& files, const std::string& path, const std::string& href, const std::string& mediaType,
               const std::string& content)
{
    files[path] = content;
    // The count runs on through the whole process, so two files added to one package, such as
    // a.css and A.css, never share a manifest id.
    static int count = 0;
    const std::string item =
        "    <item id=\"x" + std::to_string(++count) + "\" href=\"" + href + "\" media-type=\"" + mediaType + "\"/>\n";
    // Needs a package that holds the closing tag: were the file missing, the map would make an
    // empty one, find would give npos and insert would throw std::out_of_range.
    std::string& package = files["OEBPS/content.opf"];
    package.insert(package.find("  </manifest>"), item);
}

// Path and href are given apart because the href is a URL: "pipe|x.css" is written "pipe%7Cx.css",
// and "a:b.css" needs "./" in front, or "a:" would read as a scheme.
void AddCss(TFiles& files, const std::string& path, const std::string& href)
{
    AddListed(files, path, href, "text/css", "p { margin: 0; }\n");
}

}  // namespace

TFiles GoodFiles()
{
    return {
        {"META-INF/container.xml", kContainer},
        {"OEBPS/content.opf", Package("")},
        {"OEBPS/nav.xhtml", kNav},
        {"OEBPS/Text/ch1.xhtml", Page("<p id=\"start\">One.</p>")},
    };
}

std::string BookOf(const TFiles& files, const std::function<void(TZipEntry&)>& change, bool mimeTypeLast)
{
    TZipBuilder zip;
    // The entry is changed after it has joined the archive but before Build makes the bytes, so
    // the change shows in them. An empty `change` has to be skipped: calling it would throw
    // std::bad_function_call.
    const auto add = [&](TZipEntry& entry) {
        if (change)
            change(entry);
    };
    if (!mimeTypeLast)
        add(zip.Stored("mimetype", "application/epub+zip"));
    for (const auto& [path, content] : files)
        add(zip.Deflated(path, content));
    if (mimeTypeLast)
        add(zip.Stored("mimetype", "application/epub+zip"));
    return zip.Build();
}

// Changes only the entry named `name`.
std::function<void(TZipEntry&)> OnEntry(const std::string& name, const std::function<void(TZipEntry&)>& change)
{
    // Copies both arguments, since the returned function outlives the call. When no entry has the
    // name, nothing is changed and no error is raised.
    return [=](TZipEntry& entry) {
        if (entry.name == name)
            change(entry);
    };
}

// An archive of the files with `change` made to the entry `name`.
std::function<std::string(const TFiles&)> WithEntry(const std::string& name,
                                                    const std::function<void(TZipEntry&)>& change)
{
    // Packing waits until the files are passed in, so an entry that ChangeFiles adds, such as
    // OEBPS/odd.css, is there to be found by name.
    return [=](const TFiles& files) { return BookOf(files, OnEntry(name, change)); };
}

const std::vector<TCraftedBook>& CraftedBooks()
{
    // Built at the first call and kept, so the returned reference stays good. Row order matters: a
    // checker test takes row 5, counted from 0 ("tag-left-open"), and needs it to have a problem.
    static const std::vector<TCraftedBook> books = {
        {"good", {}, {}, {}},
        {"no-container", [](TFiles& f) { f.erase("META-INF/container.xml"); }, {}, {{"RSC-002", E, ""}}},
        {"container-not-well-formed",
         [](TFiles& f) { f["META-INF/container.xml"] = "<container><rootfiles></container>"; },
         {},
         {{"RSC-016", E, "META-INF/container.xml"}}},
        {"container-without-package-rootfile",
         [](TFiles& f) {
             const std::string type = "application/oebps-package+xml";
             std::string& container = f["META-INF/container.xml"];
             container.replace(container.find(type), type.size(), "text/plain");
         },
         {},
         {{"RSC-003", E, "META-INF/container.xml"}}},
        {"rootfile-renamed",
         [](TFiles& f) {
             // The copy must come before the erase. The container keeps pointing at
             // OEBPS/content.opf, which is why the problem is expected there and not on the
             // renamed file.
             f["OEBPS/package.opf"] = f["OEBPS/content.opf"];
             f.erase("OEBPS/content.opf");
         },
         {},
         {{"OPF-002", E, "META-INF/container.xml"}}},
        {"tag-left-open",
         [](TFiles& f) { f["OEBPS/Text/ch1.xhtml"] = Page("<p id=\"start\">One."); },
         {},
         {{"RSC-016", E, "OEBPS/Text/ch1.xhtml"}}},
        {"pipe-in-name",
         [](TFiles& f) { AddCss(f, "OEBPS/pipe|x.css", "pipe%7Cx.css"); },
         {},
         {{"PKG-009", E, "OEBPS/pipe|x.css"}}},
        {"colon-in-name",
         [](TFiles& f) { AddCss(f, "OEBPS/a:b.css", "./a:b.css"); },
         {},
         {{"PKG-009", E, "OEBPS/a:b.css"}},
         false},  // EPUBCheck 4.2 lets a colon pass
        {"name-ends-in-dot", [](TFiles& f) { AddCss(f, "OEBPS/img.", "img."); }, {}, {{"PKG-011", E, "OEBPS/img."}}},
        {"names-differ-in-case",
         [](TFiles& f) {
             // The map sorts by bytes, so A.css is packed before a.css whichever is added first,
             // and the clash is expected on the later one.
             AddCss(f, "OEBPS/a.css", "a.css");
             AddCss(f, "OEBPS/A.css", "A.css");
         },
         {},
         {{"OPF-060", E, "OEBPS/a.css"}}},
        {"space-in-name",
         [](TFiles& f) { AddCss(f, "OEBPS/a b.css", "a%20b.css"); },
         {},
         {{"PKG-010", W, "OEBPS/a b.css"}}},
        {"file-outside-the-manifest",
         [](TFiles& f) { f["OEBPS/stray.css"] = "p {}\n"; },
         {},
         {{"OPF-003", W, "OEBPS/stray.css"}}},
        {"manifest-item-missing",
         [](TFiles& f) {
             // AddCss both stores and lists the file; taking the file away again leaves the
             // manifest item with nothing behind it.
             AddCss(f, "OEBPS/Styles/gone.css", "Styles/gone.css");
             f.erase("OEBPS/Styles/gone.css");
         },
         {},
         {{"RSC-001", E, "OEBPS/content.opf"}}},
        {"mimetype-compressed",
         {},
         WithEntry("mimetype", [](TZipEntry& e) { e.method = 8; }),
         {{"PKG-007", E, "mimetype"}}},
        {"mimetype-with-newline",
         {},
         WithEntry("mimetype", [](TZipEntry& e) { e.data += "\n"; }),
         {{"PKG-007", E, "mimetype"}}},
        {"mimetype-not-first", {}, [](const TFiles& f) { return BookOf(f, {}, true); }, {{"PKG-006", E, "mimetype"}}},
        {"mimetype-local-extra",
         {},
         WithEntry("mimetype", [](TZipEntry& e) { e.localExtra = std::string("\xfe\xca\0\0", 4); }),
         {{"PKG-005", E, "mimetype"}}},
        {"mimetype-central-extra",
         {},
         WithEntry("mimetype", [](TZipEntry& e) { e.centralExtra = std::string("\x01\x00\x00\x00", 4); }),
         {{"PKG-005", E, "mimetype"}},
         false},  // EPUBCheck reads the local header's only
        {"mimetype-data-descriptor",
         {},
         WithEntry("mimetype", [](TZipEntry& e) { e.dataDescriptor = true; }),
         {{"", W, "mimetype"}},
         false},
        {"directory-entry",
         {},
         [](const TFiles& f) {
             // Packed by hand because BookOf deflates whatever is in the map, whereas this needs a
             // stored entry whose name ends in a slash, the zip form of a folder.
             TZipBuilder zip;
             zip.Stored("mimetype", "application/epub+zip");
             zip.Stored("OEBPS/", "");
             for (const auto& [path, content] : f)
                 zip.Deflated(path, content);
             return zip.Build();
         },
         {{"", W, "OEBPS/"}},
         false},
        {"unknown-method",
         [](TFiles& f) { AddCss(f, "OEBPS/odd.css", "odd.css"); },
         WithEntry("OEBPS/odd.css", [](TZipEntry& e) { e.method = 12; }),
         {{"PKG-008", E, "OEBPS/odd.css"}},
         false},
        {"encrypted",
         [](TFiles& f) { AddCss(f, "OEBPS/secret.css", "secret.css"); },
         WithEntry("OEBPS/secret.css", [](TZipEntry& e) { e.flags |= 1; }),
         {{"PKG-008", E, "OEBPS/secret.css"}},
         false},
        {"damaged-data",
         [](TFiles& f) { AddCss(f, "OEBPS/bad.css", "bad.css"); },
         WithEntry("OEBPS/bad.css", [](TZipEntry& e) { e.crc = 12345; }),
         {{"PKG-008", E, "OEBPS/bad.css"}},
         false},
        {"not-a-zip",
         {},
         [](const TFiles&) { return std::string("plain text, not an archive\n"); },
         {{"PKG-004", E, ""}},
         false},
    };
    return books;
}

std::string BuildBook(const TCraftedBook& book)
{
    TFiles files = GoodFiles();
    if (book.ChangeFiles)
        book.ChangeFiles(files);
    return book.Archive ? book.Archive(files) : BookOf(files);
}

std::vector<TExpected> Reported(const TProblems& problems)
{
    std::vector<TExpected> reported;
    for (const TProblem& problem : problems) {
        // Takes the text after the last opening bracket and drops the final character as the
        // closing one: "(PKG-009)" is 9 long, less 2 for the brackets leaves 7.
        const std::size_t open = problem.Text.rfind('(');
        const std::string code =
            open == std::string::npos ? "" : problem.Text.substr(open + 1, problem.Text.size() - open - 2);
        // Brackets may hold plain words, as in "(the container rules' 255-byte limit)"; a length
        // of 7 with a hyphen at index 3 tells "PKG-009" from those.
        const bool isCode = code.size() == 7 && code[3] == '-';
        reported.push_back({isCode ? code : "", problem.Level, problem.File});
    }
    return reported;
}

// Has to stay in the namespace of TExpected, where GoogleTest finds it by argument-dependent
// lookup.
void PrintTo(const TExpected& expected, std::ostream* out)
{
    *out << "{" << expected.Code << ", " << (expected.Level == TProblemLevel::Error ? "error" : "warning") << ", \""
         << expected.File << "\"}";
}

}  // namespace CheckTest
