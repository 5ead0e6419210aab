/*
 * Every check here reads files only through the callbacks of TBookFiles, so a folder and an
 * archive go through the same code. Control runs from the names to the container, whose rootfiles
 * give the package documents, then to their manifests, which give the set of listed paths. One
 * last pass over the paths parses the remaining XML and finds the files that no manifest lists.
 * Each step needs the result of the one before it, and all of them append to one list of problems.
 */
#include "check/book_files.h"

#include <unordered_set>

#include "check/hrefs.h"
#include "check/names.h"
#include "platform/platform.h"
#include "zip/epub_pack.h"

namespace {

constexpr char kContainerPath[] = "META-INF/container.xml";
constexpr char kPackageMediaType[] = "application/oebps-package+xml";

TProblem FileProblem(TProblemLevel level, const std::string& file, const std::string& text)
{
    TProblem problem;
    problem.Level = level;
    problem.File = file;
    problem.Text = text;
    return problem;
}

// An element's name without its prefix ("opf:item" -> "item").
std::string LocalName(const std::string& name)
{
    const std::size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The first attribute whose local name matches wins, so "opf:href" answers to "href" as well. A
// missing attribute and an empty one both give "".
std::string AttributeOf(const Platform::TXmlElement& element, const std::string& name)
{
    for (const auto& [attribute, value] : element.Attributes)
        if (LocalName(attribute) == name)
            return value;
    return "";
}

std::string LastPart(const std::string& path)
{
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
    return path.substr(path.rfind('/') + 1);
}

// Reads the file and parses its XML, handing each element to `onElement`.
// False, with the problem added, when it cannot be read or is not well-formed.
bool ParseFile(const TBookFiles& files, const std::string& path,
               const std::function<void(const Platform::TXmlElement&)>& onElement, TProblems& problems)
{
    std::string content;
    std::string why;
    if (!files.Read(path, content, why)) {
        problems.push_back(FileProblem(TProblemLevel::Error, path, why));
        return false;
    }
    // Elements may already have reached `onElement` when the parse fails, so a caller must treat
    // what it gathered as partial when this function returns false.
    const Platform::TXmlResult result = Platform::ParseXml(content, onElement);
    if (result.WellFormed)
        return true;
    TProblem problem = FileProblem(TProblemLevel::Error, path, result.Problem + " (RSC-016)");
    problem.Line = result.Line;
    problem.Column = result.Column;
    problems.push_back(problem);
    return false;
}

// The package documents the container names (its rootfiles of the package
// media type), after checking the container itself.
std::vector<std::string> CheckContainer(const TBookFiles& files, const std::unordered_set<std::string>& present,
                                        TProblems& problems)
{
    std::vector<std::string> packages;
    // Returning no packages here also turns off the manifest checks in CheckBookFiles.
    if (!present.count(kContainerPath)) {
        problems.push_back(
            FileProblem(TProblemLevel::Error, "", std::string("the book has no \"") + kContainerPath + "\" (RSC-002)"));
        return packages;
    }
    std::vector<std::string> rootfiles;
    const bool parsed = ParseFile(
        files, kContainerPath,
        [&](const Platform::TXmlElement& element) {
            if (LocalName(element.Name) != "rootfile")
                return;
            // Each rootfile is kept for the OPF-002 check below, whatever its media type; only
            // those of the package type become packages.
            rootfiles.push_back(AttributeOf(element, "full-path"));
            if (AttributeOf(element, "media-type") == kPackageMediaType)
                packages.push_back(rootfiles.back());
        },
        problems);
    // What a broken container named before the error is dropped, so no RSC-003 or OPF-002 follows
    // from a half-read list.
    if (!parsed)
        return {};
    if (packages.empty())
        problems.push_back(
            FileProblem(TProblemLevel::Error, kContainerPath,
                        std::string("no rootfile of type \"") + kPackageMediaType + "\" is named (RSC-003)"));
    for (const std::string& rootfile : rootfiles)
        if (!present.count(rootfile))
            problems.push_back(FileProblem(TProblemLevel::Error, kContainerPath,
                                           "the rootfile \"" + rootfile + "\" is not in the book (OPF-002)"));
    // A package that is not in the book has its OPF-002 already. Leaving it out keeps
    // CheckManifests from asking Read for a path that is not in Paths.
    std::vector<std::string> found;
    for (const std::string& package : packages)
        if (present.count(package))
            found.push_back(package);
    return found;
}

// Reads each package document's manifest: RSC-001 for each item whose file
// is missing; the paths the manifests list go into `listed`. False when a
// package document could not be read whole (its problem added).
bool CheckManifests(const TBookFiles& files, const std::vector<std::string>& packages,
                    const std::unordered_set<std::string>& present, std::unordered_set<std::string>& listed,
                    TProblems& problems)
{
    bool readAll = true;
    for (const std::string& package : packages) {
        std::vector<std::string> missing;
        // The &= does not short-circuit: the remaining packages are still read after one has
        // failed, and their missing items reported.
        readAll &= ParseFile(
            files, package,
            [&](const Platform::TXmlElement& element) {
                if (LocalName(element.Name) != "item")
                    return;
                const std::string href = AttributeOf(element, "href");
                // With package "OEBPS/content.opf", the href "Text/a%20b.xhtml" is looked up as
                // "OEBPS/Text/a b.xhtml". An href that resolves to no path, such as a remote one,
                // counts neither as listed nor as missing.
                const std::optional<std::string> path = ResolveHref(package, href);
                if (!path)
                    return;
                listed.insert(*path);
                if (!present.count(*path))
                    missing.push_back(href);
            },
            problems);
        // This runs whether or not the parse succeeded, so items seen before an XML error still
        // get their RSC-001. The message shows the href as the manifest writes it, not the
        // resolved path.
        for (const std::string& href : missing)
            problems.push_back(FileProblem(TProblemLevel::Error, package,
                                           "the manifest lists \"" + href + "\", which is not in the book (RSC-001)"));
    }
    return readAll;
}

bool IsOutsideTheManifest(const std::string& path)
{
    // The 9 is the length of "META-INF/". Only a "mimetype" at the top of the book is exempt;
    // "OEBPS/mimetype" is not.
    return path == "mimetype" || path.compare(0, 9, "META-INF/") == 0 || IsLeftoverName(LastPart(path));
}

}  // namespace

bool IsXmlDocumentPath(const std::string& path)
{
    const std::string name = LastPart(path);
    // The dot is looked for in the last part only, so "a.xml/cover" has no extension, while
    // "Text/Ch1.XHTML" is lowered to "xhtml" and matches.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    for (const char* xml : {"opf", "ncx", "xhtml", "xml", "svg", "smil"})
        if (extension == xml)
            return true;
    return false;
}

TProblems CheckBookFiles(const TBookFiles& files)
{
    TProblems problems = CheckNames(files.Paths);
    const std::unordered_set<std::string> present(files.Paths.begin(), files.Paths.end());
    const std::vector<std::string> packages = CheckContainer(files, present, problems);
    std::unordered_set<std::string> listed;
    // False when there is no package or one could not be read whole. OPF-003 is then held back,
    // because with an incomplete `listed` properly listed files would be reported.
    const bool manifestsRead = !packages.empty() && CheckManifests(files, packages, present, listed, problems);
    const std::unordered_set<std::string> readAlready(packages.begin(), packages.end());
    for (const std::string& path : files.Paths) {
        const bool isPackage = readAlready.count(path) > 0;
        // The container and the packages were parsed above; parsing them again would report the
        // same XML error twice.
        if (IsXmlDocumentPath(path) && path != kContainerPath && !isPackage && files.ReadsXmlOf(path))
            ParseFile(
                files, path, [](const Platform::TXmlElement&) {}, problems);
        if (manifestsRead && !isPackage && !listed.count(path) && !IsOutsideTheManifest(path))
            problems.push_back(
                FileProblem(TProblemLevel::Warning, path, "the file is not listed in the manifest (OPF-003)"));
    }
    return problems;
}
