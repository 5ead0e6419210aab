// Open then save keeps every name and every file of the book: names that
// differ in case alone, files whose names look like editors' leftovers, and
// the dates of the files left untouched. Only leftovers made after the open
// stay out of the book.
#include "form_fixture.h"

#include "support/environment.h"
#include "support/tree.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

using namespace FormTest;
using TestSupport::ReadFile;
using TestSupport::WriteFile;

namespace {

// A file of the book: its entry name, its content and the DOS date and time
// of its entry.
struct TBookFile {
    std::string name;
    std::string content;
    std::uint16_t date, time;
};

// 2019-06-15 10:20:30 and 2003-01-31 23:59:58, local time.
constexpr std::uint16_t kSummerDate = ((2019 - 1980) << 9) | (6 << 5) | 15;
constexpr std::uint16_t kSummerTime = (10 << 11) | (20 << 5) | (30 / 2);
constexpr std::uint16_t kWinterDate = ((2003 - 1980) << 9) | (1 << 5) | 31;
constexpr std::uint16_t kWinterTime = (23 << 11) | (59 << 5) | (58 / 2);

const char kChapter[] = "OEBPS/chapter1.xhtml";

const TBookFile kBookFiles[] = {
    {"META-INF/container.xml", "<container/>", kSummerDate, kSummerTime},
    {kChapter, "<html>one</html>", kSummerDate, kSummerTime},
    {"OEBPS/A.css", "p { color: red }", kSummerDate, kSummerTime},
    {"OEBPS/a.css", "p { color: blue }", kWinterDate, kWinterTime},
    {"._cover.jpg", "came with the book", kWinterDate, kWinterTime},
    {"OEBPS/notes~", "the author's notes", kWinterDate, kWinterTime},
    {"OEBPS/desktop.ini", "[.ShellClassInfo]", kSummerDate, kSummerTime},
    {"MimeType", "a root file that readers could take for the stored entry", kWinterDate, kWinterTime},
};

class TBookFilesTest : public TFormTest {
protected:
    // The book of kBookFiles, "mimetype" first.
    std::string MakeDatedBook()
    {
        TestSupport::TZipBuilder builder;
        builder.Stored("mimetype", "application/epub+zip");
        for (const TBookFile& file : kBookFiles) {
            TestSupport::TZipEntry& entry = builder.Deflated(file.name, file.content);
            entry.date = file.date;
            entry.time = file.time;
        }
        const std::string path = Books() + "book.epub";
        WriteFile(path, builder.Build());
        return path;
    }
};

}  // namespace

TEST_F(TBookFilesTest, OpenThenSaveKeepsEveryNameEveryFileAndEveryUntouchedDate)
{
    if (const std::string whyNot = TestSupport::TTimeZone::WhyNot(); !whyNot.empty())
        GTEST_SKIP() << whyNot;
    const TestSupport::TTimeZone zone(TestSupport::kCentralEurope);
    const std::string book = MakeDatedBook();
    const std::string work = OpenForm({book}).GetWorkFolder();
    ASSERT_FALSE(work.empty());

    // An edit, and what editors leave behind while they work.
    WriteFile(work + kChapter, "<html>one, edited</html>");
    for (const char* leftover : {"OEBPS/.chapter1.xhtml.swp", "OEBPS/chapter1.xhtml~", "OEBPS/.goutputstream-ABC123",
                                 ".DS_Store", "._chapter1.xhtml"})
        WriteFile(work + leftover, "made after the open");
    Send(TFormEvent::Tick);
    ASSERT_TRUE(SaveEnabled());
    view().AnswerBox(TBoxAnswer::Yes);  // the checks' question: "A.css" and "a.css" are one name to a reader
    Send(TFormEvent::SaveClicked);
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].title, "Confirm");
    EXPECT_TRUE(view().Closed);

    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book), layout));
    std::vector<std::string> names;
    for (const TestSupport::TZipRecord& entry : layout.entries)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "._cover.jpg", "META-INF/container.xml", "MimeType (2)",
                                               "OEBPS/A.css", "OEBPS/a.css", "OEBPS/chapter1.xhtml",
                                               "OEBPS/desktop.ini", "OEBPS/notes~"}));
    ASSERT_EQ(layout.entries.size(), std::size(kBookFiles) + 1);
    EXPECT_EQ(layout.entries[0].method, 0);
    EXPECT_EQ(layout.entries[0].data, "application/epub+zip");
    for (const TBookFile& file : kBookFiles) {
        const std::string saved = file.name == "MimeType" ? "MimeType (2)" : file.name;
        const auto entry = std::find(names.begin(), names.end(), saved);
        ASSERT_NE(entry, names.end()) << saved;
        const TestSupport::TZipRecord& record = layout.entries[std::size_t(entry - names.begin())];
        if (file.name == kChapter) {
            EXPECT_EQ(TestSupport::Inflate(record.data), "<html>one, edited</html>");
            continue;
        }
        EXPECT_EQ(TestSupport::Inflate(record.data), file.content) << saved;
        EXPECT_EQ(record.date, file.date) << saved;
        EXPECT_EQ(record.time, file.time) << saved;
    }
}
