// The window's message boxes: fixed title, icon and buttons, plain text.
#pragma once

#include <QMessageBox>

#include <string>

class QWidget;

// Shows a modal message box with the given icon, title, text (shown as plain
// text, never as markup) and buttons; `defaultButton` is what Enter presses
// (NoButton: the box chooses). Esc answers the box's escape button. Returns
// the button that closed the box.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const std::string& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
