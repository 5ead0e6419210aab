// A window whose process is killed after an edit, with no close at all: the
// next open of the book offers the edit back.
#include "../save_close_fixture.h"

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "app/core/kept_edits.h"

using namespace FormTest;

namespace {

// The child opens the book, edits the chapter, sees the edit and waits to
// be killed; the parent then opens the book, answers Yes and saves.
TEST_F(TSaveCloseTest, TheEditOfAKilledWindowIsOfferedBackAndSaved)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        OpenAndEdit(true);
        const char opened = HasFailure() ? 'n' : 'y';
        (void)!write(ready[1], &opened, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char opened = 0;
    const bool told = read(ready[0], &opened, 1) == 1;
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(told && opened == 'y') << "the child's open failed";
    ASSERT_TRUE(WIFSIGNALED(status));

    Book = Books() + "book.epub";
    const std::string kept = Docs() + "book.epub/";
    ASSERT_EQ(ReadFile(kept + Chapter), Edited);
    view().AnswerBox(TBoxAnswer::Yes);
    TMainForm& form = OpenForm({Book});
    ASSERT_EQ(view().Boxes.size(), 1u);
    EXPECT_EQ(view().Boxes[0].text.rfind("Edits to \"" + Book + "\" made on ", 0), 0u) << view().Boxes[0].text;
    EXPECT_EQ(form.GetWorkFolder(), kept);
    Send(TFormEvent::SaveClicked);
    ASSERT_TRUE(view().Closed);
    ExpectSaved();
    EXPECT_EQ(TestSupport::TreeNames(Docs()), std::vector<std::string>{});
    EXPECT_TRUE(FindKeptFolders().empty());
}

}  // namespace
