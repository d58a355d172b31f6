// Times every user action on a large synthetic study through the program's
// own code paths (the real MainWindow, headless), against a floor: reading
// the same files and splitting them into lines and fields.
//
//   tabulo_bench [--files N] [--trials M] [--columns C] [--keep DIR]
//
// runs the study at half and at full size, each in a process of its own so
// that peak memory is measured per size, and prints one table.

#include "app/mainwindow.h"
#include "datafile/datafile.h"
#include "datafile/prompts.h"
#include "dialogs/mergedialog.h"
#include "rawtable/mainmodel.h"
#include "ui_mainwindow.h"
#include "ui_mergedialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

struct Options
{
    int files = 1000;
    int trials = 1000;
    int columns = 20;
    bool single = false;
    QString studyFolder;
};

// Answers the save dialog with a fixed path and keeps quiet otherwise.
class BenchPrompts : public Prompts
{
public:
    QString savePath;
    void Information(QWidget *, const QString &, const QString &) override {}
    QStringList OpenFileNames(QWidget *, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString SaveFileName(QWidget *, const QString &, const QString &, const QString &) override
    {
        return savePath;
    }
    QColor Color(QWidget *) override { return {}; }
};

double PeakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The peak resident memory of the largest child process waited for.
double ChildPeakResidentMB()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss / 1024.0;
}

// One line of the child's report: "ROW<TAB>action<TAB>rows<TAB>seconds<TAB>MB<TAB>peakMB".
void Report(const char *action, qint64 rows, double seconds, double megabytes,
            double peak = PeakResidentMB())
{
    std::printf("ROW\t%s\t%lld\t%.6f\t%.3f\t%.1f\n", action, static_cast<long long>(rows), seconds,
                megabytes, peak);
    std::fflush(stdout);
}

// The command line's merge of the whole study after one rule and a hide,
// timed as a whole process: start, read, combine, clean, write, exit.
void BatchMerge(const QString &study, double megabytes)
{
    QTemporaryDir out;
    QElapsedTimer timer;
    timer.start();
    const int status = QProcess::execute(
        QStringLiteral(TABULO_BATCH_PROGRAM),
        {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("-o"),
         out.filePath(QStringLiteral("m.txt")), QStringLiteral("--flag-sd"), QStringLiteral("ll,rr:2"),
         QStringLiteral("--hide-flagged"), study});
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (status != 0)
        std::fprintf(stderr, "tabulo-batch merge failed with status %d\n", status);
    Report("tabulo-batch merge (rule, hide)", 0, seconds, megabytes, ChildPeakResidentMB());
}

QStringList StudyFiles(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths.append(dir.absoluteFilePath(name));
    return paths;
}

bool MakeStudy(const Options &options, const QString &folder)
{
    const QString generator = QStringLiteral(TABULO_SOURCE_DIR "/tools/make-study.py");
    const int result = QProcess::execute(
        QStringLiteral("python3"),
        {generator, QStringLiteral("--participants"), QString::number(options.files),
         QStringLiteral("--trials"), QString::number(options.trials), QStringLiteral("--columns"),
         QString::number(options.columns), QStringLiteral("--seed"), QStringLiteral("7"),
         QStringLiteral("--out"), folder});
    return result == 0 && !StudyFiles(folder).isEmpty();
}

// The floor: read each file and split it into lines and fields with the
// toolkit's plain classes.
qint64 Floor(const QStringList &paths, qint64 &bytes)
{
    qint64 fields = 0;
    bytes = 0;
    for (const QString &path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray raw = file.readAll();
        bytes += raw.size();
        const QString text = QString::fromLocal8Bit(raw);
        const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
        for (const QStringRef &line : lines)
            fields += line.split(QLatin1Char('\t')).size();
    }
    return fields;
}

// Selects the top `count` rows of the view as one range. The selection is
// cleared first: Qt compares an old selection of many ranges (Select Flagged
// Rows leaves one per run of flagged rows) with the new one at a cost of
// old ranges x intersections, which is not what is measured here.
void SelectTopRows(QTableView *table, int count)
{
    QAbstractItemModel *view = table->model();
    table->selectionModel()->clearSelection();
    table->selectionModel()->select(
        QItemSelection(view->index(0, 0), view->index(count - 1, view->columnCount() - 1)),
        QItemSelectionModel::Select);
}

int RunSingle(const Options &options)
{
    BenchPrompts prompts;
    SetUserPrompts(&prompts);
    const QStringList paths = StudyFiles(options.studyFolder);
    QElapsedTimer timer;

    // The floor is the faster of two runs, so that a run that met a cold
    // file cache or a busy machine does not flatter the actions.
    qint64 bytes = 0;
    double floorSeconds = 0;
    for (int run = 0; run < 2; ++run) {
        timer.start();
        Floor(paths, bytes);
        const double seconds = timer.nsecsElapsed() / 1e9;
        floorSeconds = run == 0 ? seconds : qMin(floorSeconds, seconds);
    }
    const double megabytes = bytes / 1e6;
    Report("floor (read and split)", 0, floorSeconds, megabytes);
    BatchMerge(options.studyFolder, megabytes);

    MainWindow window;
    window.show();
    Ui::MainWindow *ui = window.Form();

    timer.start();
    window.OpenFiles(paths);
    Report("open all files", 0, timer.nsecsElapsed() / 1e9, megabytes);

    timer.start();
    ui->fileNamesList->selectAll();
    const qint64 rows = window.FocusedFile()->mainModel()->AllRowCount();
    Report("combined view of all files", rows, timer.nsecsElapsed() / 1e9, megabytes);

    MainModel *model = window.FocusedFile()->mainModel();
    const int rt = model->ReactionTimeColumn();
    QHeaderView *header = ui->rawDataView->horizontalHeader();
    timer.start();
    Q_EMIT header->sectionClicked(rt);
    Q_EMIT header->sectionClicked(rt);
    Report("sort by reaction time", rows, timer.nsecsElapsed() / 1e9, 0);

    SelectTopRows(ui->rawDataView, int(rows / 2));
    timer.start();
    window.HideSelectedRows();
    Report("hide selected rows (half)", rows / 2, timer.nsecsElapsed() / 1e9, 0);

    timer.start();
    window.ShowAllRows();
    Report("show all rows", rows, timer.nsecsElapsed() / 1e9, 0);

    model->ComputeRtSD();
    timer.start();
    model->SetFlaggingOptions(1, 0);
    model->SetFlagsSD(true, false, false, true, 1);
    Report("count the deviation rule", rows, timer.nsecsElapsed() / 1e9, 0);

    // A quarter of the rows flagged, by the range rule applied.
    model->SetFlaggingOptions(0, 0);
    const CellColumn &times = model->ShownColumns().at(rt).cells;
    QVector<int> sorted;
    sorted.reserve(times.size());
    for (const QString &time : times)
        sorted.append(time.toInt());
    std::sort(sorted.begin(), sorted.end());
    model->SetFlagsTR(sorted.first(), sorted.at(sorted.size() / 4));
    timer.start();
    window.SelectFlaggedRows();
    Report("select flagged rows (a quarter)", model->CountFlaggedRows(), timer.nsecsElapsed() / 1e9, 0);

    const int toFlag = int(qMin<qint64>(100000, rows));
    SelectTopRows(ui->rawDataView, toFlag);
    ui->actionFlag_Selection->setEnabled(true);
    timer.start();
    ui->actionFlag_Selection->trigger();
    Report("flag selection (100,000 rows)", toFlag, timer.nsecsElapsed() / 1e9, 0);

    QTemporaryDir out;
    for (bool transpose : {false, true}) {
        prompts.savePath = out.filePath(transpose ? QStringLiteral("t.txt") : QStringLiteral("m.txt"));
        Ui::MergeDialog *merge = window.Merge()->Form();
        window.OpenMergeDialog();
        if (merge->checkBox->isChecked() != transpose)
            merge->checkBox->click();
        timer.start();
        window.OutputMergedData();
        const double seconds = timer.nsecsElapsed() / 1e9;
        Report(transpose ? "write merged file, transposed" : "write merged file", rows, seconds,
               QFileInfo(prompts.savePath).size() / 1e6);
        window.Merge()->hide();
    }

    timer.start();
    ui->fileNamesList->selectAll();
    window.RemoveFiles();
    Report("remove all files", rows, timer.nsecsElapsed() / 1e9, 0);
    SetUserPrompts(nullptr);
    return 0;
}

struct Row
{
    QString action;
    qint64 rows = 0;
    double seconds = 0;
    double megabytes = 0;
    double peak = 0;
};

QVector<Row> RunChild(const QString &program, const Options &options, int files)
{
    QTemporaryDir folder;
    Options sized = options;
    sized.files = files;
    const QString study = options.studyFolder.isEmpty()
                              ? folder.path()
                              : options.studyFolder + QStringLiteral("/%1").arg(files);
    QDir().mkpath(study);
    if (StudyFiles(study).size() != files && !MakeStudy(sized, study)) {
        std::fprintf(stderr, "could not make the study in %s\n", qPrintable(study));
        return {};
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--single"), study});
    // Each finished action is echoed at once, so that a long run shows progress.
    QByteArray output;
    while (child.state() != QProcess::NotRunning) {
        child.waitForReadyRead(-1);
        const QByteArray more = child.readAllStandardOutput();
        std::fputs(more.constData(), stderr);
        output += more;
    }
    output += child.readAllStandardOutput();
    QVector<Row> rows;
    const QStringList lines = QString::fromLocal8Bit(output).split('\n');
    for (const QString &line : lines) {
        const QStringList f = line.split('\t');
        if (f.size() == 6 && f[0] == QLatin1String("ROW"))
            rows.append({f[1], f[2].toLongLong(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()});
    }
    return rows;
}

void PrintTable(const QVector<Row> &half, const QVector<Row> &full, const Options &options)
{
    QTextStream out(stdout);
    const double floor = full.isEmpty() ? 0 : full.first().seconds;
    out << "Study: " << options.files << " files x " << options.trials << " trials x about "
        << options.columns << " columns\n\n";
    out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
               .arg("action", -34).arg("rows", 9).arg("seconds", 8).arg("x floor", 7)
               .arg("MB/s", 7).arg("peak MB", 8).arg("growth", 6);
    out << "|" << QString(36, '-') << "|" << QString(11, '-') << "|" << QString(10, '-') << "|"
        << QString(9, '-') << "|" << QString(9, '-') << "|" << QString(10, '-') << "|"
        << QString(8, '-') << "|\n";
    for (int i = 0; i < full.size(); ++i) {
        const Row &row = full[i];
        const QString rate = row.megabytes > 0 && row.seconds > 0
                                 ? QString::number(row.megabytes / row.seconds, 'f', 0)
                                 : QStringLiteral("");
        const QString growth = i < half.size() && half[i].seconds > 0
                                   ? QString::number(row.seconds / half[i].seconds, 'f', 2)
                                   : QStringLiteral("");
        out << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                   .arg(row.action, -34)
                   .arg(row.rows, 9)
                   .arg(row.seconds, 8, 'f', 3)
                   .arg(floor > 0 ? QString::number(row.seconds / floor, 'f', 2) : QString(), 7)
                   .arg(rate, 7)
                   .arg(row.peak, 8, 'f', 0)
                   .arg(growth, 6);
    }
}

Options ParseOptions(const QStringList &arguments)
{
    Options options;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        const QString next = i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (a == QLatin1String("--files"))
            options.files = next.toInt(), ++i;
        else if (a == QLatin1String("--trials"))
            options.trials = next.toInt(), ++i;
        else if (a == QLatin1String("--columns"))
            options.columns = next.toInt(), ++i;
        else if (a == QLatin1String("--keep"))
            options.studyFolder = next, ++i;
        else if (a == QLatin1String("--single"))
            options.single = true, options.studyFolder = next, ++i;
    }
    return options;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Settings and the application data folder stay out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    const Options options = ParseOptions(app.arguments());
    if (options.single)
        return RunSingle(options);

    const QString program = QCoreApplication::applicationFilePath();
    const QVector<Row> half = RunChild(program, options, qMax(1, options.files / 2));
    const QVector<Row> full = RunChild(program, options, options.files);
    PrintTable(half, full, options);
    return full.isEmpty() ? 1 : 0;
}
