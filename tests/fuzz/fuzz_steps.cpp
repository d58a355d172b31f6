#include "fuzzentries.h"
#include "fuzzscratch.h"

#include "datafile/study.h"

#include <QFile>

namespace {

// Two small files, so that steps can name rows of either and of neither.
QStringList StudyFiles()
{
    static QStringList paths;
    if (!paths.isEmpty())
        return paths;
    const QString folder = FuzzScratch::Instance().Subfolder(QStringLiteral("steps"));
    for (const QString &name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::WriteOnly))
            continue;
        file.write(".Experiment Name\tFuzz\n.Date\t2026-01-01\n.\n\n"
                   "Participant\tBlock\tTrial\tError\tReaction\nName\tName\tName\tCode\tTime\n"
                   "P\tB1\tT1\tC\t400\nP\tB1\tT2\tE\t512.5\nP\tB2\tT1\tNR\t2000\nP\tB2\tT2\tSC\t90\n");
        paths.append(file.fileName());
    }
    return paths;
}

} // namespace

// One input read as a steps file; what is read writes back to the same
// steps, and is applied to two files when it fits them.
int FuzzSteps(const uint8_t *data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    StepsFile steps;
    QString error;
    if (!steps.FromJson(text, &error)) {
        FuzzCheck(!error.isEmpty() && steps.steps.isEmpty() && steps.sources.isEmpty(),
                  "a refused steps file says why and gives no steps");
        return 0;
    }
    StepsFile again;
    FuzzCheck(again.FromJson(steps.ToJson(), &error) && again.steps == steps.steps
                  && again.sources.size() == steps.sources.size(),
              "steps read back as they were written");

    Study study;
    if (!study.Read(StudyFiles(), steps, false, &error)) {
        FuzzCheck(!error.isEmpty(), "steps that do not fit say why");
        return 0;
    }
    DataFile *document = study.Document();
    steps.ApplyTo(document);
    const MainModel *model = document->mainModel();
    FuzzCheck(model->rowCount() + model->HiddenRowCount() == model->AllRowCount(),
              "every row is shown or hidden");
    FuzzCheck(document->steps().size() == steps.steps.size(), "every step is recorded");
    return 0;
}
