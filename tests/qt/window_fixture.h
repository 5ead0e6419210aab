// What the window tests share: a private home for each test (HOME,
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME, XDG_DATA_DIRS,
// XDG_DOCUMENTS_DIR, TMPDIR and PATH all point into a fresh temp folder), the one application object of the
// process, books made in code, and a helper that answers the real modal
// dialogs and message boxes as they come up.
#pragma once

#include "app/qt/main_window.h"
#include "support/desktop.h"

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WindowTest {

using TestSupport::RecordedStarts;
using TestSupport::SmallBook;
using TestSupport::SmallStyledBook;
using TestSupport::TBookFiles;

// What a message box showed.
struct TShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
};

// Answers modal windows in the order they come up: each answer is called
// with the active modal widget. Polls the event loop every few milliseconds,
// so it also reaches boxes shown from nested loops.
class TModalAnswers : public QObject {
public:
    TModalAnswers();
    // Selects `path` in the file dialog, as its name field, and presses Enter.
    void ChooseFile(const std::string& path);
    // Presses Esc in the file dialog.
    void CancelDialog();
    // Records the message box (into Boxes) and presses its `button`.
    void PressBoxButton(QMessageBox::StandardButton button = QMessageBox::Ok);
    // Records the message box (into Boxes) and presses `key` in it (Esc, Enter).
    void PressBoxKey(Qt::Key key);
    // Calls `answer` with the next modal widget that comes up.
    void Answer(std::function<void(QWidget*)> answer) { Expect(std::move(answer)); }
    // True when every answer was used.
    bool AllUsed() const { return Answers.empty(); }

    std::vector<TShownBox> Boxes;
    std::vector<QString> DialogTitles;  // titles of the file dialogs answered

private:
    void Expect(std::function<void(QWidget*)> answer);
    void Poll();
    std::deque<std::function<void(QWidget*)>> Answers;
    QTimer PollTimer;
};

class TWindowTest : public TestSupport::TPrivateDesktopTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A window on these arguments, shown; returns once the open has run.
    TMainWindow& OpenWindow(const std::vector<std::string>& arguments);

    // Processes events until `done` holds; fails the test after 20 s.
    static bool WaitUntil(const std::function<bool()>& done);

    std::unique_ptr<TMainWindow> Form;
    TModalAnswers Answers;
};

// The full contents of the list box, item texts in order.
std::vector<std::string> ItemTexts(const TMainWindow& form);
// The busy cursor's shape, or -1 when none is set.
int OverrideCursorShape();

}  // namespace WindowTest
