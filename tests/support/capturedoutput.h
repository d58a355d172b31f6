#ifndef CAPTUREDOUTPUT_H
#define CAPTUREDOUTPUT_H

#include <QByteArray>
#include <QTemporaryFile>
#include <QtGlobal>

// Collects what this process writes to standard output and standard error, and
// the toolkit's messages, from construction until Finish(). Nothing the test
// framework prints in between reaches the console, so no checks belong there.
class CapturedOutput
{
public:
    CapturedOutput();
    ~CapturedOutput();
    CapturedOutput(const CapturedOutput &) = delete;
    CapturedOutput &operator=(const CapturedOutput &) = delete;

    // Restores the outputs and returns everything collected.
    QByteArray Finish();

private:
    static void Collect(QtMsgType, const QMessageLogContext &, const QString &message);

    QTemporaryFile file;
    int savedOut = -1;
    int savedErr = -1;
    QtMessageHandler previousHandler = nullptr;
};

#endif
