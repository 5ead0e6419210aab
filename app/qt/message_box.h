// The Qt window's message boxes, as the form describes them.
#pragma once

#include "app/core/main_form_view.h"

#include <string>

class QWidget;

// Shows a modal message box over `parent` with the given icon, title, text
// (plain text, never markup) and buttons; `defaultAnswer` is what Enter
// presses. Esc and the box's close button answer Cancel (OK alone: Ok).
TBoxAnswer ShowMessageBox(QWidget* parent, TBoxIcon icon, const std::string& title, const std::string& text,
                          TBoxButtons buttons = TBoxButtons::Ok, TBoxAnswer defaultAnswer = TBoxAnswer::Ok);
