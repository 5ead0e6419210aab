// The window: controls, layout, the one-second check, the open after showing,
// and closing.
#include "app/main_form.h"

#include "app/application.h"
#include "app/message_box.h"
#include "app/qtext.h"
#include "platform/desktop.h"
#include "platform/platform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

namespace {

// The form's client area before scaling.
constexpr int ClientWidth = 412;
constexpr int ClientHeight = 261;
constexpr int CheckIntervalMs = 1000;

// The width a push button needs to show `caption` unclipped in its style.
int NeededWidth(const QPushButton* button, const QString& caption)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = caption;
    const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, caption);
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, text, button).width();
}

}  // namespace

TMainForm::TMainForm(std::vector<std::string> arguments, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                  Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      Arguments(std::move(arguments))
{
    setWindowTitle("Quorl EPUB");
    CreateControls();
    PlaceControls();
    ConnectHandlers();
    FormCreate();
}

void TMainForm::CreateControls()
{
    OpenDlg = new TCheckedFileDialog(
        this, "Open EPUB", "EPUB files (*.epub)",
        [](const std::string& path) { return Platform::OpenBook(path).IsOpen(); },
        "This file is read-only or cannot be opened for writing.\nTry again with another file.");
    FilesLbl = new QLabel("&Files:", this);
    LstBx = new TFileListBox(this);
    EditBtn = new QPushButton("&Edit File...", this);
    EditorLabel = new QLabel("Edit with:", this);
    EditorLabel2 = new QLabel(this);
    ChooseEditorButton = new QPushButton("&Choose Editor...", this);
    SaveBtn = new QPushButton("&Save Changes", this);
    CancelBtn = new QPushButton(CloseCaption, this);
    OpenDialog = new TCheckedFileDialog(this, "Choose Text Editor", "All files (*)", Platform::IsProgramFile,
                                        "This file is not a program that you may run.\nTry again with another file.");
    ViewAllBtn = new QPushButton("&View All in File Manager...", this);
    PreviewBtn = new QPushButton("Previe&w in eBook Reader...", this);

    OpenDlg->setFileMode(QFileDialog::ExistingFile);
    FilesLbl->setBuddy(LstBx);
    LstBx->setSelectionMode(QAbstractItemView::SingleSelection);
    LstBx->setUniformItemSizes(true);
    EditorLabel2->setTextFormat(Qt::PlainText);
    QFont bold = EditorLabel2->font();
    bold.setBold(true);
    EditorLabel2->setFont(bold);
    SaveBtn->setEnabled(false);
    for (QPushButton* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // A name typed for a file that does not exist is taken as it is.
    OpenDialog->setFileMode(QFileDialog::AnyFile);

    const QList<QWidget*> tabOrder = {LstBx,      EditBtn, ChooseEditorButton, ViewAllBtn,
                                      PreviewBtn, SaveBtn, CancelBtn};
    for (int i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    LstBx->setFocus();
}

// Places the controls as the form gives them, in pixels of the client area,
// all scaled by one factor when a caption would not fit its button at the
// window's font: the largest needed-over-given width, never below 1.
void TMainForm::PlaceControls()
{
    struct TPlace {
        QWidget* control;
        int left, top, width, height;  // width 0: sized to its text
    };
    const TPlace places[] = {
        {FilesLbl, 12, 10, 0, 0},        {LstBx, 12, 30, 233, 173},
        {EditBtn, 254, 30, 148, 22},     {EditorLabel, 254, 70, 0, 0},
        {EditorLabel2, 254, 87, 0, 0},   {ChooseEditorButton, 254, 110, 148, 22},
        {ViewAllBtn, 254, 182, 148, 22}, {PreviewBtn, 12, 230, 148, 22},
        {SaveBtn, 214, 230, 90, 22},     {CancelBtn, 312, 230, 90, 22},
    };
    Scale = 1;
    for (const TPlace& p : places) {
        if (const auto* button = qobject_cast<const QPushButton*>(p.control)) {
            // CancelBtn shows either of two captions.
            const QStringList captions = button == CancelBtn ? QStringList{CloseCaption, CancelChangesCaption}
                                                             : QStringList{button->text()};
            for (const QString& caption : captions)
                Scale = std::max(Scale, double(NeededWidth(button, caption)) / p.width);
        }
    }

    const auto scaled = [this](int pixels) { return qRound(pixels * Scale); };
    for (const TPlace& p : places) {
        if (p.width == 0) {
            p.control->move(scaled(p.left), scaled(p.top));
            p.control->adjustSize();
        } else {
            p.control->setGeometry(scaled(p.left), scaled(p.top), scaled(p.width), scaled(p.height));
        }
    }
    setFixedSize(scaled(ClientWidth), scaled(ClientHeight));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

template <typename TSender, typename TSignal>
void TMainForm::Route(TSender* sender, TSignal signal, void (TMainForm::*handler)())
{
    connect(sender, signal, this, [this, handler] { RunGuarded([this, handler] { (this->*handler)(); }); });
}

void TMainForm::ConnectHandlers()
{
    Route(LstBx, &QListWidget::itemSelectionChanged, &TMainForm::LstBxClick);
    Route(LstBx, &QListWidget::itemDoubleClicked, &TMainForm::LstBxDblClick);
    // Enter and Return on the list do what a double click does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), LstBx);
        enter->setContext(Qt::WidgetShortcut);
        Route(enter, &QShortcut::activated, &TMainForm::LstBxDblClick);
    }
    Route(EditBtn, &QPushButton::clicked, &TMainForm::EditBtnClick);
    Route(ChooseEditorButton, &QPushButton::clicked, &TMainForm::ChooseEditorButtonClick);
    Route(SaveBtn, &QPushButton::clicked, &TMainForm::SaveBtnClick);
    Route(CancelBtn, &QPushButton::clicked, &TMainForm::CancelBtnClick);
    Route(ViewAllBtn, &QPushButton::clicked, &TMainForm::ViewAllBtnClick);
    Route(PreviewBtn, &QPushButton::clicked, &TMainForm::PreviewBtnClick);
    Route(&Timer, &QTimer::timeout, &TMainForm::CheckForChanges);
    // Esc presses the Close / Cancel Changes button; no button is the default.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, CancelBtn, &QPushButton::click);
    ConnectEndOfSession();
    // F1 anywhere in the window, and the title bar's help button, open help.
    Route(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, &TMainForm::HelpRequested);
    qApp->installEventFilter(this);
}

// Starts the one-second check and loads the editor setting.
void TMainForm::FormCreate()
{
    Timer.start(CheckIntervalMs);
    LoadEditorSetting();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The open runs once the window is up, from the event loop, so that its
    // dialog or message appears over a visible window.
    if (OpenPending)
        QTimer::singleShot(0, this, [this] { RunGuarded([this] { OpenEpub(); }); });
}

void TMainForm::OpenEpub()
{
    ::OpenEpub(*this, *this, Arguments);
}

bool TMainForm::ChooseEpub(std::string& path)
{
    if (OpenDlg->exec() != QDialog::Accepted || OpenDlg->selectedFiles().isEmpty()) {
        OpenCancelled = true;
        return false;
    }
    path = FromQt(OpenDlg->selectedFiles().front());
    return true;
}

void TMainForm::ShowError(const std::string& text)
{
    ShowMessageBox(this, QMessageBox::Critical, "Error", text);
}

std::string TMainForm::Caption() const
{
    return FromQt(windowTitle());
}

void TMainForm::SetCaption(const std::string& caption)
{
    setWindowTitle(ToQt(caption));
}

void TMainForm::CloseWindow()
{
    close();
}

void TMainForm::BookOpened()
{
    BookFiles = *FileList;
    BookWasOpened = true;
    FileTimes = std::make_unique<TMemory>();
    FillFileList();
}

int TMainForm::ExitStatus() const
{
    const bool bookNotOpened = !OpenPending && !OpenCancelled && !BookWasOpened;
    return bookNotOpened ? 1 : 0;
}

TCheckedFileDialog::TCheckedFileDialog(QWidget* parent, const QString& caption, const QString& filter,
                                       std::function<bool(const std::string& path)> accepts, std::string refusal)
    : QFileDialog(parent, caption, QString(), filter), Accepts(std::move(accepts)), Refusal(std::move(refusal))
{
    // Our own dialog, so that accept() below is the one that decides.
    setOption(QFileDialog::DontUseNativeDialog);
}

void TCheckedFileDialog::accept()
{
    for (const QString& chosen : selectedFiles()) {
        const std::string path = FromQt(chosen);
        const Platform::TFileStamp stamp = Platform::StatPath(path);
        if (stamp.found && !stamp.isFolder && !Accepts(path)) {
            ShowMessageBox(this, QMessageBox::Warning, windowTitle(), path + "\n" + Refusal);
            return;
        }
    }
    QFileDialog::accept();
}
