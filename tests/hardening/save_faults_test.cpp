// Faults and deaths during a save. Whatever goes wrong, and wherever: the
// book's path holds the old book byte for byte or the complete new one, the
// work folder is untouched, a save that fails and lives on leaves nothing
// beside the book, and one that dies leaves at most its one temporary file,
// named after the book, which the next save removes.
#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "app/core/open_epub.h"
#include "app/core/save_epub.h"
#include "child_process.h"
#include "support/holder.h"
#include "support/tempdir.h"
#include "support/noise.h"
#include "support/tree.h"
#include "zip/files.h"
#include "zip/unzip.h"

namespace {

using Platform::TFaultPoint;
using TestSupport::Noise;
using Tree = std::map<std::string, std::string>;

// The exit status of a save process that the fault hook ended.
constexpr int kDiedAtPoint = 86;

std::string Chapter(int paragraphs)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html><body>\n";
    for (int i = 0; i < paragraphs; ++i)
        text += "<p>Paragraph " + std::to_string(i) + " of the chapter, edited.</p>\n";
    return text + "</body></html>\n";
}

// One write, flush or rename as the fault hook saw it.
struct TPoint {
    TFaultPoint kind;
    std::size_t count;  // bytes asked for, for a write
};

// The fault hook of these tests: records every point; at point number
// `failAt` fails with `error` (a write lets half its bytes through, as a full
// disk does), or ends the process there when `die` is set.
struct THookPlan {
    int failAt = -1;
    int error = 0;
    bool die = false;
    std::vector<TPoint> seen;
};

THookPlan* plan = nullptr;

Platform::TError PlannedFault(TFaultPoint point, std::size_t& count)
{
    const int number = static_cast<int>(plan->seen.size());
    plan->seen.push_back({point, count});
    if (number != plan->failAt)
        return {};
    if (plan->die)
        _exit(kDiedAtPoint);
    count /= 2;
    return Platform::TError{plan->error};
}

// Sets the hook for its lifetime.
class THooked {
public:
    explicit THooked(THookPlan& p)
    {
        plan = &p;
        Platform::SetFaultHook(PlannedFault);
    }
    ~THooked()
    {
        Platform::SetFaultHook(nullptr);
        plan = nullptr;
    }
};

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("TMPDIR", temp.Path().c_str(), 1);
        oldBook = TestSupport::ReadFile(QUORL_SOURCE_DIR "/examples/sample.epub");
        ASSERT_FALSE(oldBook.empty());
        TestSupport::WriteFile(book, oldBook);
    }

    // Fills the work folder: (relative path, content).
    void Make(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& [path, content] : files) {
            ForceFolders(work.Path() + path.substr(0, path.rfind('/') + 1));
            TestSupport::WriteFile(work / path, content);
        }
        workTree = TestSupport::ReadTree(work.Path());
    }

    // Saves with the hook planned so; true when the save reported success.
    bool SaveWith(THookPlan& p, std::string& reason, bool* replaced = nullptr)
    {
        const THooked hooked(p);
        return PackEpub(work.Path(), book, reason, replaced);
    }

    // The temporary files beside the book; fails the test for any other
    // file there, or a temporary file whose name does not say what it is.
    std::vector<std::string> TemporaryFiles() const
    {
        static const std::regex temporary("book\\.epub\\.quorl_epub-[A-Za-z0-9]{6}");
        std::vector<std::string> found;
        for (const auto& [name, content] : TestSupport::ReadTree(books.Path())) {
            if (name == "book.epub")
                continue;
            EXPECT_TRUE(std::regex_match(name, temporary)) << "beside the book: " << name;
            found.push_back(name);
        }
        return found;
    }

    // True when the book's path holds a complete new book: "mimetype" stored
    // first, then exactly the work folder's files.
    bool HoldsTheNewBook() const
    {
        const std::string bytes = TestSupport::ReadFile(book);
        if (bytes.size() < 58 || bytes.compare(30, 8, "mimetype") != 0 ||
            bytes.compare(38, EpubMimeType.size(), EpubMimeType) != 0)
            return false;
        TestSupport::TTempDir out;
        if (UnzipToFolder(Platform::OpenBook(book), out / "book/").Result != TUnzipResult::Unzipped)
            return false;
        Tree expected = workTree;
        expected["mimetype"] = std::string(EpubMimeType);
        return TestSupport::ReadTree(out / "book/") == expected;
    }

    // After a save that went wrong: the old book byte for byte, or (`newOne`)
    // the complete new one; the work folder as it was; `temporaries` files
    // beside the book. Then clears what a dead save left, for the next one.
    void ExpectSurvived(bool newOne, std::size_t temporaries)
    {
        if (newOne)
            EXPECT_TRUE(HoldsTheNewBook());
        else
            EXPECT_TRUE(TestSupport::ReadFile(book) == oldBook) << "the old book changed";
        EXPECT_EQ(TemporaryFiles().size(), temporaries);
        EXPECT_EQ(TestSupport::ReadTree(work.Path()), workTree);
        for (const std::string& name : TemporaryFiles())
            unlink((books / name).c_str());
        TestSupport::WriteFile(book, oldBook);
    }

    TestSupport::TTempDir work, books, temp;
    const std::string book = books / "book.epub";
    std::string oldBook;
    Tree workTree;
};

// A book's worth of files; the picture takes several output buffers.
const std::vector<std::pair<std::string, std::string>> kSmallBook = {
    {"META-INF/container.xml", "<container/>"},
    {"OEBPS/content.opf", "<package/>"},
    {"OEBPS/Images/cover.jpg", Noise(600000, 1)},
    {"OEBPS/Text/ch1.xhtml", Chapter(500)},
    {"LICENSE", "free"},
};

// The index of the first point of a kind.
std::size_t First(const std::vector<TPoint>& points, TFaultPoint kind)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (points[i].kind == kind)
            return i;
    return points.size();
}

TEST_F(SaveFaults, AFaultAnywhereKeepsTheOldBookOrLeavesTheCompleteNewOne)
{
    Make(kSmallBook);
    THookPlan dry;
    std::string reason;
    ASSERT_TRUE(SaveWith(dry, reason)) << reason;
    ASSERT_TRUE(HoldsTheNewBook());
    TestSupport::WriteFile(book, oldBook);

    // The save's last steps: flush the new file, rename it over the book,
    // flush the folder.
    const std::vector<TPoint>& points = dry.seen;
    const std::size_t flush = First(points, TFaultPoint::Flush);
    ASSERT_EQ(flush + 3, points.size());
    ASSERT_EQ(points[flush + 1].kind, TFaultPoint::Rename);
    // Where the bytes go out: a full output buffer inside the picture's data,
    // and the picture's local header patched in the file, once it is read.
    const auto firstWriteOf = [&](std::size_t count) {
        std::size_t at = 0;
        while (at < flush && points[at].count != count)
            ++at;
        return at;
    };
    const std::size_t middle = firstWriteOf(256 * 1024);
    const std::size_t patch = firstWriteOf(12);
    ASSERT_LT(middle, patch);
    ASSERT_LT(patch, flush);

    struct Case {
        const char* where;
        std::size_t at;
        int error;
        bool newOne;  // the rename is done: the new book stands
    };
    const Case cases[] = {
        {"the temporary mimetype file", 0, ENOSPC, false},
        {"the middle of an entry", middle, ENOSPC, false},
        {"a local header's patch", patch, ENOSPC, false},
        {"the last write, with the central directory and the end record", flush - 1, ENOSPC, false},
        {"the flush of the new book", flush, EIO, false},
        {"the rename", flush + 1, EXDEV, false},
        {"the flush of the folder after the rename", flush + 2, EIO, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        THookPlan failing;
        failing.failAt = static_cast<int>(c.at);
        failing.error = c.error;
        reason.clear();
        bool replaced = !c.newOne;
        EXPECT_FALSE(SaveWith(failing, reason, &replaced));
        EXPECT_NE(reason.find(std::strerror(c.error)), std::string::npos) << reason;
        EXPECT_EQ(replaced, c.newOne) << "what the save says became of the book";
        ExpectSurvived(c.newOne, 0);
        EXPECT_EQ(TestSupport::ReadTree(temp.Path()), Tree{}) << "the temporary mimetype file stayed";
    }
}

// The save process ends (as by a crash or a power cut of the process) at
// each write, flush and rename in turn, before the call goes ahead.
TEST_F(SaveFaults, ASaveThatDiesAtAnyPointLeavesTheOldBookOrTheNewOne)
{
    Make(kSmallBook);
    THookPlan dry;
    std::string reason;
    ASSERT_TRUE(SaveWith(dry, reason)) << reason;
    TestSupport::WriteFile(book, oldBook);
    const std::size_t rename = First(dry.seen, TFaultPoint::Rename);

    for (std::size_t at = 0; at <= dry.seen.size(); ++at) {
        SCOPED_TRACE("dies at point " + std::to_string(at) + " of " + std::to_string(dry.seen.size()));
        const Hardening::TChildResult child = Hardening::RunInChild([&] {
            THookPlan dying;
            dying.failAt = static_cast<int>(at);
            dying.die = true;
            std::string why;
            return SaveWith(dying, why) ? std::string("saved") : "failed: " + why;
        });
        if (at < dry.seen.size())
            EXPECT_EQ(child.exitStatus, kDiedAtPoint) << child.How() << " " << child.report;
        else
            EXPECT_EQ(child.report, "saved") << child.How();
        // Until the rename the new book is only the temporary file.
        ExpectSurvived(at > rename, at <= rename ? 1 : 0);
        TestSupport::RemoveTree(temp.Path());  // a ~quorl_epub<n>.tmp the dead save left
        ASSERT_TRUE(Platform::MakeFolder(temp.Path()));
    }
}

// What killed saves left beside the book goes with the next save: the
// user's own regular temporary files of this book that no process holds
// open. One that another process holds (a save still running), another
// user's, a link of such a name and another book's stay.
TEST_F(SaveFaults, TheNextSaveRemovesWhatKilledSavesLeft)
{
    Make(kSmallBook);
    const std::string stale = book + ".quorl_epub-Stale1", held = book + ".quorl_epub-Held01",
                      others = book + ".quorl_epub-Other1", link = book + ".quorl_epub-Link01",
                      otherBook = books / "other.epub.quorl_epub-Stale1";
    for (const std::string& path : {stale, held, others, otherBook})
        TestSupport::WriteFile(path, "a book half written");
    ASSERT_EQ(symlink(otherBook.c_str(), link.c_str()), 0);
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(chown(others.c_str(), 65534, 65534), 0);
    } else {
        ASSERT_EQ(unlink(others.c_str()), 0);
    }

    std::string reason;
    {
        const TestSupport::THolder holder(held);
        ASSERT_TRUE(PackEpub(work.Path(), book, reason)) << reason;
    }
    EXPECT_TRUE(HoldsTheNewBook());
    Tree expected = {{"book.epub.quorl_epub-Held01", "a book half written"},
                     {"book.epub.quorl_epub-Link01@", ""},
                     {"other.epub.quorl_epub-Stale1", "a book half written"}};
    if (asRoot)
        expected["book.epub.quorl_epub-Other1"] = "a book half written";
    Tree beside = TestSupport::ReadTree(books.Path());
    beside.erase("book.epub");
    EXPECT_EQ(beside, expected);
}

// qepub pack, killed with SIGKILL at moments spread over its run.
TEST_F(SaveFaults, AKilledPackLeavesTheOldBookOrTheNewOne)
{
    Make({{"META-INF/container.xml", "<container/>"},
          {"OEBPS/Images/a.jpg", Noise(800000, 2)},
          {"OEBPS/Images/b.jpg", Noise(800000, 3)},
          {"OEBPS/Text/ch1.xhtml", Chapter(10000)}});
    const std::vector<std::string> pack = {QUORL_BINARY_DIR "/qepub", "pack", work.Path(), book};

    // One whole run gives the span over which the kills are spread.
    const auto start = std::chrono::steady_clock::now();
    const Hardening::TChildResult whole = Hardening::WaitForProgram(Hardening::StartProgram(pack));
    const auto span = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(whole.exitStatus, 0) << whole.How();
    ASSERT_TRUE(HoldsTheNewBook());
    TestSupport::WriteFile(book, oldBook);

    constexpr int kKills = 50;
    std::mt19937 random(6);
    std::uniform_int_distribution<long long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(span).count() * 11 / 10);
    std::map<std::string, int> outcomes;
    for (int i = 0; i < kKills; ++i) {
        const long long delay = moment(random);
        SCOPED_TRACE("killed after " + std::to_string(delay) + " us");
        const int pid = Hardening::StartProgram(pack);
        ASSERT_GT(pid, 0);
        const timespec pause{static_cast<time_t>(delay / 1000000), static_cast<long>(delay % 1000000) * 1000};
        nanosleep(&pause, nullptr);
        kill(pid, SIGKILL);
        const Hardening::TChildResult killed = Hardening::WaitForProgram(pid);
        const bool replaced = TestSupport::ReadFile(book) != oldBook;
        const std::size_t temporaries = TemporaryFiles().size();
        EXPECT_LE(temporaries, 1u);
        ++outcomes[std::string(killed.signal == SIGKILL ? "killed" : "finished") +
                   (replaced ? ", new book" : ", old book") + (temporaries != 0 ? ", temporary file left" : "")];
        ExpectSurvived(replaced, temporaries);
        TestSupport::RemoveTree(temp.Path());
        ASSERT_TRUE(Platform::MakeFolder(temp.Path()));
    }
    for (const auto& [outcome, count] : outcomes)
        std::cout << "  " << count << " x " << outcome << "\n";
}

}  // namespace
