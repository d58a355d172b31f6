#include "capturedoutput.h"

#include <QString>

#include <cstdio>
#include <unistd.h>

namespace {

QString &Messages()
{
    static QString collected;
    return collected;
}

} // namespace

CapturedOutput::CapturedOutput()
{
    file.open();
    std::fflush(stdout);
    std::fflush(stderr);
    savedOut = dup(1);
    savedErr = dup(2);
    dup2(file.handle(), 1);
    dup2(file.handle(), 2);
    Messages().clear();
    previousHandler = qInstallMessageHandler(Collect);
}

CapturedOutput::~CapturedOutput()
{
    if (savedOut >= 0)
        Finish();
}

QByteArray CapturedOutput::Finish()
{
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, 1);
    dup2(savedErr, 2);
    close(savedOut);
    close(savedErr);
    savedOut = savedErr = -1;
    qInstallMessageHandler(previousHandler);
    file.seek(0);
    return file.readAll() + Messages().toUtf8();
}

void CapturedOutput::Collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    Messages() += message + QLatin1Char('\n');
}
