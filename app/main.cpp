#include "app/largeblocks.h"
#include "app/mainwindow.h"
#include "app/widgetprompts.h"
#include "datafile/prompts.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    ReturnLargeBlocksToTheSystem();
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    WidgetPrompts prompts;
    SetUserPrompts(&prompts);
    int result = 0;
    {
        MainWindow window;
        window.show();
        result = app.exec();
    }
    SetUserPrompts(nullptr);
    return result;
}
