// Things that an editor or a person may leave in the work folder: links out
// of it, a FIFO, a file the user cannot read. The listing and the change
// check never follow a link into a folder and never block; a save either
// packs what a plain read of each file gives or fails cleanly, naming the
// file, with the old book and the work folder as they were; wiping removes
// links as links and never touches what lies outside.
//
// A file deleted between the listing and the packing, and a dangling link,
// are in the packing's own failure tests (tests/zip/pack_failure_test.cpp).
#include <gtest/gtest.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/core/save_epub.h"
#include "app/core/file_stamp.h"
#include "child_process.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/files.h"
#include "zip/unzip.h"

namespace {

using Tree = std::map<std::string, std::string>;

// Long enough for any of these steps; a step still running then is blocked.
constexpr int kDeadlineSeconds = 20;

int GiveToNobody(const char* path, const struct stat*, int, struct FTW*)
{
    return lchown(path, 65534, 65534);
}

// Hands a folder tree to user and group 65534, links as links.
void GiveTreeToNobody(const std::string& folder)
{
    ASSERT_EQ(nftw(folder.c_str(), GiveToNobody, 16, FTW_PHYS), 0);
}

// Runs `step` in a child that must not block; returns its report.
std::string Unblocked(const std::function<std::string()>& step, bool asNobody = false)
{
    Hardening::TChildOptions options;
    options.deadlineSeconds = kDeadlineSeconds;
    options.asNobody = asNobody;
    const Hardening::TChildResult child = Hardening::RunInChild(step, options);
    EXPECT_TRUE(child.Finished()) << child.How();
    return child.report;
}

// What the window's change check does at a tick: list, sort, and look up
// each file once. Returns the listed paths relative to the folder, in the
// order of their bytes.
std::string Tick(const std::string& folder)
{
    TStringList files;
    ListFiles(folder, "*.*", files);
    SortFileList(files);
    std::set<std::string> listed;
    for (const std::string& path : files) {
        TFileDetail detail;
        FileWriteTime(path, detail);
        listed.insert(path.substr(folder.size()));
    }
    std::string text;
    for (const std::string& path : listed)
        text += path + "\n";
    return text;
}

// A folder tree as it stands, never opening anything but regular files and
// folders: a file maps to its content, a folder ("a/") to "", a link
// ("name@") to its target, anything else ("name?") to "".
Tree Snapshot(const std::string& folder)
{
    namespace fs = std::filesystem;
    Tree tree;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), folder).string();
        if (it->is_symlink())
            tree[relative + "@"] = fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            tree[relative + "/"] = "";
        else if (it->is_regular_file())
            tree[relative] = TestSupport::ReadFile(it->path().string());
        else
            tree[relative + "?"] = "";
    }
    return tree;
}

TEST(WorkFolderOddities, NeitherFollowedNorBlockingAndTheBookIsSafe)
{
    struct Case {
        std::string label;
        std::string name;  // what is put into the work folder, relative
        // Makes it; `outside` is a folder beside the work folder.
        std::function<void(const std::string& path, const std::string& outside)> make;
        std::string failure;  // the save's reason after the path; empty: the save succeeds
        bool asNobody = false;
        std::string packed;  // when it succeeds: the entry's content
    };
    const std::vector<Case> cases = {
        {"a link to a file outside", "OEBPS/Styles/linked.css",
         [](const std::string& path, const std::string& outside) {
             TestSupport::WriteFile(outside + "shared.css", "body { margin: 0 }");
             ASSERT_EQ(symlink((outside + "shared.css").c_str(), path.c_str()), 0);
         },
         "", false, "body { margin: 0 }"},
        {"a link to a folder outside", "OEBPS/linked",
         [](const std::string& path, const std::string& outside) {
             ForceFolders(outside + "folder/");
             TestSupport::WriteFile(outside + "folder/private.xhtml", "not for the book");
             ASSERT_EQ(symlink((outside + "folder").c_str(), path.c_str()), 0);
         },
         "not a regular file", false, ""},
        {"a FIFO", "OEBPS/Text/pipe",
         [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0666), 0); },
         "not a regular file", false, ""},
        {"a file the user cannot read", "OEBPS/Text/secret.xhtml",
         [](const std::string& path, const std::string&) {
             TestSupport::WriteFile(path, "<p>secret</p>");
             ASSERT_EQ(chmod(path.c_str(), 0), 0);
         },
         "Permission denied", true, ""},
    };
    const std::string sample = TestSupport::ReadFile(QUORL_SOURCE_DIR "/examples/sample.epub");
    // The unprivileged user's cases need a place it can reach.
    std::string whyNot;
    const std::string reachable = TestSupport::PlaceOthersCanReach(whyNot);
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.asNobody && reachable.empty()) {
            skipped += c.label + ": " + whyNot + "\n";
            continue;
        }
        const TestSupport::TTempDir root = c.asNobody ? TestSupport::TTempDir(reachable) : TestSupport::TTempDir();
        const std::string work = root / "work/", books = root / "books/", outside = root / "outside/";
        const std::string temp = root / "temp/", book = books + "book.epub";
        for (const std::string& folder : {work + "OEBPS/Text/", work + "OEBPS/Styles/", books, outside, temp})
            ForceFolders(folder);
        TestSupport::WriteFile(work + "OEBPS/Text/ch1.xhtml", "<p>one</p>");
        TestSupport::WriteFile(work + "OEBPS/content.opf", "<package/>");
        TestSupport::WriteFile(book, sample);
        c.make(work + c.name, outside);
        if (c.asNobody && geteuid() == 0)
            GiveTreeToNobody(root.Path());
        const TestSupport::TEnvironment tmpdir("TMPDIR", temp.c_str());
        const Tree workTree = Snapshot(work);
        const Tree outsideTree = Snapshot(outside);

        // The listing shows it as one file, and nothing from behind a link.
        std::string listed;
        for (const std::string& path : std::set<std::string>{"OEBPS/content.opf", "OEBPS/Text/ch1.xhtml", c.name})
            listed += path + "\n";
        EXPECT_EQ(Unblocked([&] { return Tick(work); }), listed);

        const std::string saved = Unblocked(
            [&] {
                std::string reason;
                return PackEpub(work, book, reason) ? std::string("saved") : reason;
            },
            c.asNobody);
        if (c.failure.empty()) {
            EXPECT_EQ(saved, "saved");
            TestSupport::TTempDir out;
            ASSERT_EQ(UnzipToFolder(Platform::OpenBook(book), out / "book/").Result, TUnzipResult::Unzipped);
            EXPECT_EQ(TestSupport::ReadFile(out / "book/" + c.name), c.packed);
        } else {
            EXPECT_EQ(saved, work + c.name + ": " + c.failure);
            EXPECT_TRUE(TestSupport::ReadFile(book) == sample) << "the old book changed";
        }
        EXPECT_EQ(TestSupport::ReadTree(books), (Tree{{"book.epub", TestSupport::ReadFile(book)}}));
        EXPECT_EQ(TestSupport::ReadTree(temp), Tree{});
        EXPECT_EQ(Snapshot(work), workTree);
        EXPECT_EQ(Snapshot(outside), outsideTree);

        // Wiping removes the link or the FIFO as it is; what lies outside stays.
        if (!c.asNobody) {
            Unblocked([&] {
                WipeFolder(work);
                return std::string();
            });
            EXPECT_FALSE(Platform::StatEntry(work).found);
            EXPECT_EQ(Snapshot(outside), outsideTree);
        }
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

}  // namespace
