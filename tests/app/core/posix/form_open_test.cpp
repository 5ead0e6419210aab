// Opening the book in the form, what only Linux has: FIFOs, file modes,
// leases and a user without root's override.
#include "../form_fixture.h"

#include "support/access.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipbuilder.h"

#include <filesystem>
#include <functional>
#include <optional>

#include <sys/stat.h>

using namespace FormTest;
using TestSupport::TreeNames;

// The dialog's check refuses a file the open could not write, naming it;
// the next choice is taken.
TEST_F(TFormTest, TheOpenDialogRefusesAFileItCannotOpenForWriting)
{
    const std::string fifo = Books() + "pipe.epub";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = MakeBook("book.epub", SmallBook);
    view().ChooseFile(fifo);
    view().ChooseFile(book);
    TMainForm& form = OpenForm({});
    EXPECT_EQ(view().Refusals, std::vector<std::string>{fifo + "\nThis file is read-only or cannot be opened for "
                                                               "writing.\nTry again with another file."});
    EXPECT_TRUE(view().Boxes.empty());
    EXPECT_EQ(form.GetEpubFileName(), book);
    EXPECT_EQ(view().Caption, "Quorl EPUB - book.epub");
}

// Each refused book: its message in the "Error" box, then the window
// closes, no work folder is left, and the exit status is 1. Only a book
// that another program holds is said to be in use; every other open that
// fails says why in the system's words.
TEST_F(TFormTest, ARefusedBookShowsItsMessageAndClosesTheWindow)
{
    // How the book is reached while the form opens it.
    enum class TReach { AsIs, HeldByAnotherProgram, AsNobody };
    struct TCase {
        const char* what;
        std::function<std::string()> make;
        std::function<std::string(const std::string&)> message;
        TReach reach = TReach::AsIs;
    };
    const auto becauseOf = [](const char* reason) {
        return [reason](const std::string& path) { return "Cannot open file \"" + path + "\": " + reason + "."; };
    };
    // Nobody may pass through the test's folders, and may read the book but not write it.
    ASSERT_EQ(chmod(Root.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(Books().c_str(), 0755), 0);
    const TCase cases[] = {
        {"missing file", [this] { return Books() + "missing.epub"; }, becauseOf("No such file or directory")},
        {"folder",
         [this] {
             std::filesystem::create_directory(Books() + "folder.epub");
             return Books() + "folder.epub";
         },
         becauseOf("Is a directory")},
        {"read-only file",
         [this] {
             const std::string book = MakeBook("read-only.epub", SmallBook);
             EXPECT_EQ(chmod(book.c_str(), 0444), 0);
             return book;
         },
         becauseOf("Permission denied"), TReach::AsNobody},
        {"held by another program", [this] { return MakeBook("held.epub", SmallBook); },
         [](const std::string& path) {
             return "Cannot open file \"" + path + "\". It might be in use by another application.";
         },
         TReach::HeldByAnotherProgram},
        {"empty file",
         [this] {
             TestSupport::WriteFile(Books() + "empty.epub", "");
             return Books() + "empty.epub";
         },
         [](const std::string& path) { return "Cannot retrieve files from \"" + path + "\". It is an empty file."; }},
        {"no mimetype",
         [this] {
             TestSupport::TZipBuilder builder;
             builder.Deflated("OEBPS/chapter1.xhtml", "<html/>");
             TestSupport::WriteFile(Books() + "plain.epub", builder.Build());
             return Books() + "plain.epub";
         },
         [](const std::string&) { return std::string("\"plain.epub\" does not have a proper MIME type."); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        NewWindow();
        const std::string path = c.make();
        view().AnswerBox(TBoxAnswer::Ok);
        std::optional<TestSupport::TLeaseHolder> lease;
        if (c.reach == TReach::HeldByAnotherProgram)
            lease.emplace(path);
        std::optional<TestSupport::TAccessAsNobody> nobody;
        if (c.reach == TReach::AsNobody)
            nobody.emplace();
        TMainForm& form = OpenForm({path});
        nobody.reset();
        lease.reset();
        ASSERT_EQ(view().Boxes.size(), 1u);
        EXPECT_EQ(view().Boxes[0].title, "Error");
        EXPECT_EQ(view().Boxes[0].icon, TBoxIcon::Error);
        EXPECT_EQ(view().Boxes[0].buttons, TBoxButtons::Ok);
        EXPECT_EQ(view().Boxes[0].text, c.message(path));
        EXPECT_TRUE(view().Closed);
        EXPECT_TRUE(form.GetEpubFileName().empty());
        EXPECT_EQ(form.GetFileList(), nullptr);
        EXPECT_EQ(TreeNames(Docs()), std::vector<std::string>{});
        EXPECT_EQ(form.ExitStatus(), 1);
    }
}
