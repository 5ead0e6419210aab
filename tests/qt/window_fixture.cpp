#include "window_fixture.h"

#include "app/qt/application.h"
#include "platform/platform.h"
#include "support/zipbuilder.h"

#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace WindowTest {

TModalAnswers::TModalAnswers()
{
    connect(&PollTimer, &QTimer::timeout, this, &TModalAnswers::Poll);
}

// The poll starts with the first answer: the application object exists by then.
void TModalAnswers::Expect(std::function<void(QWidget*)> answer)
{
    Answers.push_back(std::move(answer));
    if (!PollTimer.isActive())
        PollTimer.start(5);
}

void TModalAnswers::ChooseFile(const std::string& path)
{
    Expect([this, path](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog, got " << modal->windowTitle().toStdString();
        DialogTitles.push_back(dialog->windowTitle());
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        // As a click on the file would: the one selected file, its name in the field.
        dialog->selectFile(QString::fromStdString(path));
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    });
}

void TModalAnswers::CancelDialog()
{
    Expect([this](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog, got " << modal->windowTitle().toStdString();
        DialogTitles.push_back(dialog->windowTitle());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
}

void TModalAnswers::PressBoxKey(Qt::Key key)
{
    Expect([this, key](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->windowTitle().toStdString();
        Boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        QTest::keyClick(box, key);
    });
}

void TModalAnswers::PressBoxButton(QMessageBox::StandardButton button)
{
    Expect([this, button](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->windowTitle().toStdString();
        Boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        ASSERT_NE(box->button(button), nullptr);
        box->button(button)->click();
    });
}

// Each answer runs from the event loop, not from inside this timer's slot, so
// that a box it opens in turn (a nested loop) can be answered too.
void TModalAnswers::Poll()
{
    static QPointer<QWidget> lastAnswered;
    QWidget* modal = QApplication::activeModalWidget();
    if (Answers.empty() || !modal || !modal->isVisible() || modal == lastAnswered)
        return;
    lastAnswered = modal;
    auto answer = std::move(Answers.front());
    Answers.pop_front();
    QTimer::singleShot(0, modal, [answer, modal] {
        answer(modal);
        lastAnswered = nullptr;
    });
}

void TWindowTest::SetUp()
{
    TPrivateDesktopTest::SetUp();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!QApplication::instance()) {
        static int argc = 1;
        static char name[] = "test_window";
        static char* argv[] = {name, nullptr};
        new TApplication(argc, argv);  // lives as long as the process
    }
}

void TWindowTest::TearDown()
{
    if (Form) {
        // What a test left changed is discarded unasked, as "Cancel Changes" does.
        Form->Form().Handle(TFormEvent::Tick);
        Form->Form().Handle(TFormEvent::CancelClicked);
        Form.reset();
    }
    EXPECT_TRUE(Answers.AllUsed()) << "an expected dialog or message box never came up";
}

TMainWindow& TWindowTest::OpenWindow(const std::vector<std::string>& arguments)
{
    Form = std::make_unique<TMainWindow>(arguments);
    Form->show();
    EXPECT_TRUE(WaitUntil([this] { return !Form->Form().IsOpenPending(); }));
    return *Form;
}

bool TWindowTest::WaitUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 20000);
}

std::vector<std::string> ItemTexts(const TMainWindow& form)
{
    std::vector<std::string> texts;
    for (int i = 0; i < form.LstBx->count(); ++i)
        texts.push_back(form.LstBx->item(i)->text().toStdString());
    return texts;
}

int OverrideCursorShape()
{
    const QCursor* cursor = QApplication::overrideCursor();
    return cursor ? int(cursor->shape()) : -1;
}

}  // namespace WindowTest

// Read by LeakSanitizer in the sanitizer build: fontconfig, which Qt's font
// database loads, keeps a block of its configuration for the life of the
// process, and nothing ever asks it to give it back.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
