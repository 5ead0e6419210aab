// TMainWindow: the Win32 face of the one window.
//
// A plain Win32 window (no framework) that builds the controls at their
// places scaled by the window's DPI, forwards their events, the one-second
// timer, the first show, close requests and the end of the Windows session
// to the form (TMainForm), and carries out what the form asks of its view.
// Every rule (texts, enabled states, what an event means) is the form's.
#pragma once

#include "app/core/fitted_layout.h"
#include "app/core/main_form.h"
#include "platform/signals.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class TMainWindow : private TMainFormView {
public:
    // Makes the window (fixed client area scaled by its DPI, centred on its
    // monitor's work area, not yet shown), starts the one-second timer and
    // makes the form, which loads the editor setting. `arguments`: see
    // TMainForm. Raises Platform::EPlatformError when the window cannot be made.
    explicit TMainWindow(std::vector<std::string> arguments);
    // Destroys the window if it is still there.
    ~TMainWindow() override;
    TMainWindow(const TMainWindow&) = delete;
    TMainWindow& operator=(const TMainWindow&) = delete;

    // Shows the window; the form's open runs from the message loop once it is up.
    void Show();

    HWND Handle() const { return Window; }
    // The window of a control (a child of Handle()).
    HWND ControlHandle(TControl control) const;
    // The identifier of a control, as its WM_COMMAND messages carry it.
    static int ControlId(TControl control);
    // True until the window is destroyed (closed).
    bool IsOpen() const { return Window != nullptr; }
    TMainForm& Form() { return *MainForm; }
    const TMainForm& Form() const { return *MainForm; }
    bool IsChecking() const { return Checking; }

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void HandleCommand(int id, int code);
    // Enter, which the dialog keys give as IDOK: on the list it edits as a
    // double click does; on a button it presses the button.
    void HandleEnter();

    void CreateControls();
    // Makes the window's fonts for `dpi`: 8-pt "MS Shell Dlg 2", and its bold
    // face for EditorLabel2.
    void MakeFonts(UINT dpi);
    // Places every control as the layout gives it, scaled by `dpi` / 96 and
    // fitted to the captions in the fonts of `dpi` (MakeFonts first), and
    // takes the client size that holds them.
    void PlaceControls(UINT dpi);
    // The width the button of `place` needs at `dpi` to show each of its
    // captions whole in the window's font.
    int NeededButtonWidth(const TControlPlace& place, UINT dpi) const;
    // The window's outer size for the client size at `dpi`.
    SIZE FrameSize(UINT dpi) const;
    // Sizes a label to its text in its font, at its place.
    void FitLabel(TControl label, int left, int top);
    // The list's horizontal extent: its widest item, so that long paths scroll.
    void UpdateListExtent();
    // Sizes the window to the client size and centres it on its monitor.
    void CentreWindow(UINT dpi);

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

    HWND Window = nullptr;
    std::vector<HWND> Controls;  // indexed by TControl
    std::vector<TBox> Places;    // indexed by TControl: where PlaceControls put each
    SIZE ClientSize{0, 0};       // the client area that holds the fitted layout
    HFONT Font = nullptr;
    HFONT BoldFont = nullptr;
    bool Checking = false;
    bool ShownOnce = false;
    // The button that had the focus when it was disabled: the window holds
    // the focus meanwhile (keys would go nowhere) and gives it back when the
    // button is enabled again.
    HWND FocusWhileDisabled = nullptr;
    int BusyDepth = 0;
    std::unique_ptr<Platform::TSessionEndWatcher> EndSignals;  // Ctrl+C and the like from a console
    std::unique_ptr<TMainForm> MainForm;                       // made last: it sets the controls up
};
