// The Qt window: controls, layout, events into the form, and what the form
// asks of its view.
#include "app/qt/main_window.h"

#include "app/qt/application.h"
#include "app/qt/message_box.h"
#include "app/qt/qtext.h"
#include "app/core/fitted_layout.h"
#include "app/core/form_layout.h"
#include "platform/platform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWhatsThis>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace {

constexpr int CheckIntervalMs = 1000;

// The width `button` needs to show each of `captions` whole: its size hint
// (the caption in its font plus its style's frame and margins) under each.
int NeededWidth(QPushButton* button, const std::vector<std::string>& captions)
{
    const QString shown = button->text();
    int widest = 0;
    for (const std::string& caption : captions) {
        button->setText(QString::fromStdString(caption));
        widest = std::max(widest, button->sizeHint().width());
    }
    button->setText(shown);
    return widest;
}

}  // namespace

TMainWindow::TMainWindow(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint)
{
    CreateControls();
    PlaceControls();
    Timer.start(CheckIntervalMs);
    MainForm = std::make_unique<TMainForm>(static_cast<TMainFormView&>(*this), std::move(arguments));
    ConnectEvents();
}

void TMainWindow::CreateControls()
{
    FilesLbl = new QLabel(this);
    LstBx = new TFileListBox(this);
    EditBtn = new QPushButton(this);
    EditorLabel = new QLabel(this);
    EditorLabel2 = new QLabel(this);
    ChooseEditorButton = new QPushButton(this);
    SaveBtn = new QPushButton(this);
    CancelBtn = new QPushButton(this);
    ViewAllBtn = new QPushButton(this);
    PreviewBtn = new QPushButton(this);
    for (const TControlPlace& place : FormControls) {
        if (auto* button = qobject_cast<QPushButton*>(ControlOf(place.control))) {
            button->setText(place.caption);
            // No button is the default, but Enter presses the focused one,
            // as on Windows (auto-default: default only while focused).
            button->setAutoDefault(true);
            button->setDefault(false);
        } else if (auto* label = qobject_cast<QLabel*>(ControlOf(place.control))) {
            label->setText(place.caption);
        }
    }
    FilesLbl->setBuddy(LstBx);
    LstBx->setSelectionMode(QAbstractItemView::SingleSelection);
    LstBx->setUniformItemSizes(true);
    EditorLabel2->setTextFormat(Qt::PlainText);
    QFont bold = EditorLabel2->font();
    bold.setBold(true);
    EditorLabel2->setFont(bold);
    for (std::size_t i = 1; i < std::size(FormTabOrder); ++i)
        setTabOrder(ControlOf(FormTabOrder[i - 1]), ControlOf(FormTabOrder[i]));
    LstBx->setFocus();
}

QWidget* TMainWindow::ControlOf(TControl control) const
{
    switch (control) {
    case TControl::FilesLbl: return FilesLbl;
    case TControl::LstBx: return LstBx;
    case TControl::EditBtn: return EditBtn;
    case TControl::EditorLabel: return EditorLabel;
    case TControl::EditorLabel2: return EditorLabel2;
    case TControl::ChooseEditorButton: return ChooseEditorButton;
    case TControl::ViewAllBtn: return ViewAllBtn;
    case TControl::PreviewBtn: return PreviewBtn;
    case TControl::SaveBtn: return SaveBtn;
    case TControl::CancelBtn: return CancelBtn;
    }
    return nullptr;
}

// Places the controls as the layout gives them (in device-independent
// pixels), each button widened to its captions in the window's font and what
// stands right of it moved as much, and fixes the client size that holds them.
void TMainWindow::PlaceControls()
{
    std::vector<int> needed(std::size(FormControls), 0);
    for (std::size_t i = 0; i < std::size(FormControls); ++i)
        if (auto* button = qobject_cast<QPushButton*>(ControlOf(FormControls[i].control)))
            needed[i] = NeededWidth(button, CaptionsOf(FormControls[i]));
    const TFittedLayout fitted = FitToNeededWidths(FormBoxesAt(96), needed, FormClientWidth);
    for (std::size_t i = 0; i < std::size(FormControls); ++i) {
        QWidget* control = ControlOf(FormControls[i].control);
        const TBox& box = fitted.boxes[i];
        if (FormControls[i].width == 0) {
            control->move(box.left, box.top);
            control->adjustSize();
        } else {
            control->setGeometry(box.left, box.top, box.width, box.height);
        }
    }
    setFixedSize(fitted.clientWidth, FormClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

template <typename TSender, typename TSignal>
void TMainWindow::Forward(TSender* sender, TSignal signal, TFormEvent event)
{
    connect(sender, signal, this, [this, event] { MainForm->Handle(event); });
}

void TMainWindow::ConnectEvents()
{
    Forward(LstBx, &QListWidget::itemSelectionChanged, TFormEvent::SelectionChanged);
    Forward(LstBx, &QListWidget::itemDoubleClicked, TFormEvent::ItemActivated);
    // Enter and Return on the list do what a double click does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), LstBx);
        enter->setContext(Qt::WidgetShortcut);
        Forward(enter, &QShortcut::activated, TFormEvent::ItemActivated);
    }
    Forward(EditBtn, &QPushButton::clicked, TFormEvent::EditClicked);
    Forward(ChooseEditorButton, &QPushButton::clicked, TFormEvent::ChooseEditorClicked);
    Forward(SaveBtn, &QPushButton::clicked, TFormEvent::SaveClicked);
    Forward(CancelBtn, &QPushButton::clicked, TFormEvent::CancelClicked);
    Forward(ViewAllBtn, &QPushButton::clicked, TFormEvent::ViewAllClicked);
    Forward(PreviewBtn, &QPushButton::clicked, TFormEvent::PreviewClicked);
    Forward(&Timer, &QTimer::timeout, TFormEvent::Tick);
    // Esc presses the Close / Cancel Changes button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, CancelBtn, &QPushButton::click);
    // F1 anywhere in the window, and the title bar's help button, open help.
    Forward(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, TFormEvent::HelpRequested);
    qApp->installEventFilter(this);

    // The end of the program from outside: SIGTERM, SIGHUP and SIGINT; the
    // desktop session's end (the session manager asks every program to
    // save: the window must be gone before the program is); the event loop
    // ending while the window is still open (QCoreApplication::exit).
    const auto endSession = [this] { MainForm->Handle(TFormEvent::SessionEnding); };
    EndSignals = std::make_unique<Platform::TSessionEndWatcher>(endSession);
    connect(qApp, &QGuiApplication::commitDataRequest, this, endSession, Qt::DirectConnection);
    connect(qApp, &QCoreApplication::aboutToQuit, this, endSession, Qt::DirectConnection);
}

void TMainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The open runs once the window is up, from the event loop, so that its
    // dialog or message appears over a visible window.
    if (!ShownOnce) {
        ShownOnce = true;
        QTimer::singleShot(0, this, [this] { MainForm->Handle(TFormEvent::Shown); });
    }
}

void TMainWindow::closeEvent(QCloseEvent* event)
{
    if (MainForm->Close(TCloseReason::FromOutside))
        event->accept();
    else
        event->ignore();
}

// The title bar's help button reaches the application as a posted
// EnterWhatsThisMode event, which would start the what's-this mode; taken here,
// it opens help instead. Code that starts the mode itself (QWhatsThis) has it
// left at once, before the mode's cursor is ever drawn.
bool TMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::EnterWhatsThisMode)
        return QWidget::eventFilter(watched, event);
    const bool entered = QWhatsThis::inWhatsThisMode();
    if (entered)
        QWhatsThis::leaveWhatsThisMode();
    if (entered || watched == qApp)
        MainForm->Handle(TFormEvent::HelpRequested);
    return true;
}

// ---------------------------------------------------------------- the view

void TMainWindow::SetCaption(const std::string& caption)
{
    setWindowTitle(ToQt(caption));
}

void TMainWindow::SetItems(const std::vector<TListItem>& items)
{
    const QSignalBlocker quiet(LstBx);  // the form selects, then asks for the selection
    LstBx->clear();
    for (const TListItem& entry : items) {
        auto* item = new QListWidgetItem(ToQt(entry.text));
        item->setToolTip(ToQt(entry.toolTip));
        LstBx->addItem(item);
    }
}

void TMainWindow::SelectItem(int index)
{
    const QSignalBlocker quiet(LstBx);
    LstBx->setCurrentRow(index);
}

int TMainWindow::SelectedItem() const
{
    const QList<QListWidgetItem*> selected = LstBx->selectedItems();
    return selected.isEmpty() ? -1 : LstBx->row(selected.front());
}

void TMainWindow::EnableButton(TControl button, bool enabled)
{
    ControlOf(button)->setEnabled(enabled);
}

void TMainWindow::SetButtonCaption(TControl button, const std::string& caption)
{
    if (auto* pushButton = qobject_cast<QPushButton*>(ControlOf(button)))
        pushButton->setText(ToQt(caption));
}

void TMainWindow::SetEditorName(const std::string& name)
{
    EditorLabel2->setText(ToQt(name));
    EditorLabel2->adjustSize();
}

TBoxAnswer TMainWindow::ShowBox(TBoxIcon icon, const std::string& title, const std::string& text, TBoxButtons buttons,
                                TBoxAnswer defaultAnswer)
{
    return ShowMessageBox(this, icon, title, text, buttons, defaultAnswer);
}

bool TMainWindow::ChooseFile(const TFileDialogRequest& request, std::string& path)
{
    TCheckedFileDialog dialog(this, request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    path = FromQt(dialog.selectedFiles().front());
    return true;
}

bool TMainWindow::EndModal()
{
    bool ended = false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != this && window->isVisible() && window->isModal()) {
            window->close();  // as Esc: a box answers its escape button, a dialog is cancelled
            ended = true;
        }
    }
    return ended;
}

void TMainWindow::SetBusy(bool busy)
{
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TMainWindow::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMainWindow::StopTimer()
{
    Timer.stop();
}

void TMainWindow::HideWindow()
{
    hide();
    QGuiApplication::sync();
}

void TMainWindow::CloseWindow()
{
    close();
    // The form hid the window before it asked for the close, and Qt ends
    // the event loop only at the close of a window that is shown.
    QCoreApplication::quit();
}

QItemSelectionModel::SelectionFlags TFileListBox::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    // No item under the click, or a Ctrl+click that would take the one
    // selection away: the selection stays as it is.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = QListWidget::selectionCommand(index, event);
    if (command & QItemSelectionModel::Deselect)
        return QItemSelectionModel::NoUpdate;
    return command;
}

// ---------------------------------------------------------------- file dialogs

TCheckedFileDialog::TCheckedFileDialog(QWidget* parent, const TFileDialogRequest& request)
    : QFileDialog(parent, ToQt(request.title), ToQt(request.initialFolder),
                  ToQt(request.filterName + " (" + (request.pattern.empty() ? "*" : request.pattern) + ")")),
      Request(request)
{
    setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Our own dialog, so that accept() below is the one that decides.
    setOption(QFileDialog::DontUseNativeDialog);
}

void TCheckedFileDialog::accept()
{
    for (const QString& chosen : selectedFiles()) {
        const std::string path = FromQt(chosen);
        const Platform::TFileStamp stamp = Platform::StatPath(path);
        // A folder is entered, and a missing name refused where one must
        // exist, by the dialog itself; the form's check decides the rest.
        if (stamp.isFolder || (!stamp.found && Request.mustExist) || !Request.check)
            continue;
        if (const std::string refusal = Request.check(path); !refusal.empty()) {
            ShowMessageBox(this, TBoxIcon::Warning, Request.title, refusal, TBoxButtons::Ok, TBoxAnswer::Ok);
            return;
        }
    }
    QFileDialog::accept();
}
