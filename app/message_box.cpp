/*
 * Builds a message box, runs it modally and returns Qt's own button value.
 */
#include "app/message_box.h"

#include "app/qtext.h"

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const std::string& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, ToQt(text), buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // exec() gives the standard button's value as a plain int, hence the cast.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
