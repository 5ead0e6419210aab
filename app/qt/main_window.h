// TMainWindow: the Qt face of the one window.
//
// It builds the controls at their places, forwards their events, the
// one-second timer, the first show, close requests and the end of the
// session to the form (TMainForm), and carries out what the form asks of its
// view. Every rule (texts, enabled states, what an event means) is the form's.
#pragma once

#include "app/core/main_form.h"
#include "platform/signals.h"

#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// The file list: a single-selection list that, as the list box of a dialog,
// keeps its one selected item when the blank area below the items is clicked
// or the selected item is Ctrl+clicked (or gets Ctrl+Space).
class TFileListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
};

class TMainWindow : public QWidget, private TMainFormView {
public:
    // Builds the window (fixed client area, centred on the screen), starts
    // the one-second timer and makes the form, which loads the editor
    // setting. `arguments`: see TMainForm.
    explicit TMainWindow(std::vector<std::string> arguments, QWidget* parent = nullptr);

    // Controls, in the order of the form.
    QLabel* FilesLbl;
    TFileListBox* LstBx;  // item text: path below WorkFolder; tooltip: the full path
    QPushButton* EditBtn;
    QLabel* EditorLabel;
    QLabel* EditorLabel2;
    QPushButton* ChooseEditorButton;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QPushButton* ViewAllBtn;
    QPushButton* PreviewBtn;

    TMainForm& Form() { return *MainForm; }
    const TMainForm& Form() const { return *MainForm; }
    bool IsChecking() const { return Timer.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Turns the title bar's help button into help at once: the what's-this
    // mode, with its cursor, is never entered.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void PlaceControls();
    void ConnectEvents();
    QWidget* ControlOf(TControl control) const;
    // Forwards `signal` of `sender` to the form as `event`.
    template <typename TSender, typename TSignal> void Forward(TSender* sender, TSignal signal, TFormEvent event);

    // TMainFormView
    void SetCaption(const std::string& caption) override;
    void SetItems(const std::vector<TListItem>& items) override;
    void SelectItem(int index) override;
    int SelectedItem() const override;
    void EnableButton(TControl button, bool enabled) override;
    void SetButtonCaption(TControl button, const std::string& caption) override;
    void SetEditorName(const std::string& name) override;
    TBoxAnswer ShowBox(TBoxIcon icon, const std::string& title, const std::string& text, TBoxButtons buttons,
                       TBoxAnswer defaultAnswer) override;
    bool ChooseFile(const TFileDialogRequest& dialog, std::string& path) override;
    bool EndModal() override;
    void SetBusy(bool busy) override;
    void ProcessPendingEvents() override;
    void StopTimer() override;
    void HideWindow() override;
    void CloseWindow() override;

    QTimer Timer;
    bool ShownOnce = false;
    std::unique_ptr<Platform::TSessionEndWatcher> EndSignals;
    std::unique_ptr<TMainForm> MainForm;  // made last: it sets the controls up
};

// A file-open dialog that asks the form's check before it accepts a file;
// a refused file is named in a box and the dialog stays open.
class TCheckedFileDialog : public QFileDialog {
public:
    TCheckedFileDialog(QWidget* parent, const TFileDialogRequest& request);
    void accept() override;

private:
    TFileDialogRequest Request;
};
