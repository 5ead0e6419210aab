/*
 * Translates the form's box description into a QMessageBox, runs it modally and translates the
 * pressed button back into the form's answer.
 */
#include "app/qt/message_box.h"

#include "app/qt/qtext.h"

#include <QMessageBox>

namespace {

QMessageBox::Icon QtIcon(TBoxIcon icon)
{
    switch (icon) {
    case TBoxIcon::Error: return QMessageBox::Critical;
    case TBoxIcon::Question: return QMessageBox::Question;
    case TBoxIcon::Information: return QMessageBox::Information;
    case TBoxIcon::Warning: return QMessageBox::Warning;
    }
    // Reached only when the value matches no case above.
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons QtButtons(TBoxButtons buttons)
{
    switch (buttons) {
    case TBoxButtons::Ok: return QMessageBox::Ok;
    case TBoxButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case TBoxButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton QtButton(TBoxAnswer answer)
{
    switch (answer) {
    case TBoxAnswer::Ok: return QMessageBox::Ok;
    case TBoxAnswer::Yes: return QMessageBox::Yes;
    case TBoxAnswer::No: return QMessageBox::No;
    case TBoxAnswer::Cancel: return QMessageBox::Cancel;
    }
    // NoButton matches no button, so the caller then sets no default.
    return QMessageBox::NoButton;
}

}  // namespace

TBoxAnswer ShowMessageBox(QWidget* parent, TBoxIcon icon, const std::string& title, const std::string& text,
                          TBoxButtons buttons, TBoxAnswer defaultAnswer)
{
    QMessageBox box(QtIcon(icon), ToQt(title), ToQt(text), QtButtons(buttons), parent);
    box.setTextFormat(Qt::PlainText);
    // button() gives null for a button the box lacks. A YesNo box called with the default answer
    // Ok therefore keeps Qt's own choice of default.
    if (box.button(QtButton(defaultAnswer)))
        box.setDefaultButton(QtButton(defaultAnswer));
    switch (box.exec()) {
    case QMessageBox::Ok: return TBoxAnswer::Ok;
    case QMessageBox::Yes: return TBoxAnswer::Yes;
    case QMessageBox::No: return TBoxAnswer::No;
    // Cancel arrives here, as does any result not listed. An Ok-only box has no Cancel to report,
    // so it answers Ok.
    default: return buttons == TBoxButtons::Ok ? TBoxAnswer::Ok : TBoxAnswer::Cancel;
    }
}
