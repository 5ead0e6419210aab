// The window's controls as every face builds them: kind, caption ("&" marks
// the accelerator), place and size in pixels of the client area before any
// scaling, and the Tab order.
#pragma once

#include "app/core/main_form_view.h"

enum class TControlKind { Label, List, Button };

struct TControlPlace {
    TControl control;
    TControlKind kind;
    const char* caption;           // the button's or label's text
    int left, top, width, height;  // width and height 0: sized to the text
};

// CancelBtn's two captions: before and after a change was seen.
inline constexpr const char* CloseCaption = "Close";
inline constexpr const char* CancelChangesCaption = "Cancel Changes";

inline constexpr int FormClientWidth = 412;
inline constexpr int FormClientHeight = 261;

inline constexpr TControlPlace FormControls[] = {
    {TControl::FilesLbl, TControlKind::Label, "&Files:", 12, 10, 0, 0},
    {TControl::LstBx, TControlKind::List, "", 12, 30, 233, 173},
    {TControl::EditBtn, TControlKind::Button, "&Edit File...", 254, 30, 148, 22},
    {TControl::EditorLabel, TControlKind::Label, "Edit with:", 254, 70, 0, 0},
    {TControl::EditorLabel2, TControlKind::Label, "", 254, 87, 0, 0},
    {TControl::ChooseEditorButton, TControlKind::Button, "&Choose Editor...", 254, 110, 148, 22},
    {TControl::ViewAllBtn, TControlKind::Button, "&View All in File Manager...", 254, 182, 148, 22},
    {TControl::PreviewBtn, TControlKind::Button, "Previe&w in eBook Reader...", 12, 230, 148, 22},
    {TControl::SaveBtn, TControlKind::Button, "&Save Changes", 214, 230, 90, 22},
    {TControl::CancelBtn, TControlKind::Button, CloseCaption, 312, 230, 90, 22},
};

inline constexpr TControl FormTabOrder[] = {TControl::LstBx,      TControl::EditBtn,    TControl::ChooseEditorButton,
                                            TControl::ViewAllBtn, TControl::PreviewBtn, TControl::SaveBtn,
                                            TControl::CancelBtn};
