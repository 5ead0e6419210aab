// "Open EPUB" on screen: the dialog's refusal of a file the open could not
// write, shown inside it.
#include "window_fixture.h"

#include <sys/stat.h>

using namespace WindowTest;

// The dialog refuses, and stays open on, a file the open could not write.
TEST_F(TWindowTest, TheOpenDialogRefusesAFileItCannotOpenForWriting)
{
    const std::string fifo = Books() + "pipe.epub";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string book = MakeBook("book.epub", SmallBook);
    Answers.ChooseFile(fifo);
    Answers.PressBoxButton();
    Answers.ChooseFile(book);
    TMainWindow& form = OpenWindow({});
    ASSERT_EQ(Answers.Boxes.size(), 1u);
    EXPECT_EQ(Answers.Boxes[0].title, "Open EPUB");
    EXPECT_EQ(Answers.Boxes[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(Answers.Boxes[0].text.startsWith(QString::fromStdString(fifo)));
    EXPECT_EQ(form.Form().GetEpubFileName(), book);
    EXPECT_EQ(form.windowTitle(), "Quorl EPUB - book.epub");
}
