// The busy cursor, for as long as a packing keeps the window from answering.
#pragma once

#include <QApplication>

class TBusyCursor {
public:
    TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// Lifts the busy cursor while a question is up in the middle of a packing.
class TBusyCursorLifted {
public:
    TBusyCursorLifted() { QApplication::restoreOverrideCursor(); }
    ~TBusyCursorLifted() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    TBusyCursorLifted(const TBusyCursorLifted&) = delete;
    TBusyCursorLifted& operator=(const TBusyCursorLifted&) = delete;
};
