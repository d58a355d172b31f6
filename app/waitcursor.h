#ifndef WAITCURSOR_H
#define WAITCURSOR_H

#include <QGuiApplication>

// Shows the wait cursor while a command that may take a while runs (opening
// and combining files, sorting, hiding, writing on a large study).
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

#endif
