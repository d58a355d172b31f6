#ifndef DATAFILE_H
#define DATAFILE_H

#include "datafile/summarylayout.h"
#include "rawtable/mainmodel.h"
#include "rawtable/mainproxy.h"
#include "rawtable/mergerows.h"
#include "rawtable/proxymodel.h"
#include "summary/sectionmodel.h"
#include "summary/summaryrecord.h"

#include <QMap>
#include <QString>
#include <QVector>

#include <functional>

struct LoadedFile;
class QIODevice;

// The document of one opened data file, or of several selected files combined.
class DataFile
{
public:
    // Reads the file at `path`; with read = false the document only takes
    // the path, for ReadDataFiles.
    explicit DataFile(const QString &path, bool read = true);
    DataFile();
    ~DataFile();
    DataFile(const DataFile &) = delete;
    DataFile &operator=(const DataFile &) = delete;

    // False when the file is refused for a line over the line limit (or
    // titles that cannot be marked apart): the document then has no rows.
    bool ReadDataFile();
    // Reads the files of the given documents (made with their paths, not yet
    // read) on several threads; each document takes its file over in turn,
    // on the calling thread, and then tells `taken` how many are done. False
    // at the first refused file; the documents are then not all read.
    static bool ReadDataFiles(const QVector<DataFile *> &documents,
                              const std::function<void(int)> &taken = nullptr);

    // Combined view of several files: copies the first source, appends the
    // others and finishes. The name is the first source's when all names are
    // equal (the result then is true), else all names joined by " & ".
    bool CombineFrom(const QVector<const DataFile *> &sources);
    void CopyFrom(const DataFile &other);
    void AppendFrom(const DataFile &other);
    // Completes a combined document after the last AppendFrom.
    void FinishCombining();

    // What the given rows of the row store contributed to the summaries,
    // taken out as the loader put them in (the file each row came from).
    // A row listed twice counts once.
    QVector<RemovedTotals> RemovedTotalsOfRows(const QVector<int> &allRows) const;
    // Hide Selected Rows: hides the given shown rows and takes them out of
    // the summaries and the overall summary.
    void TakeOutRows(const QVector<int> &shownRows);
    // Show All Rows: shows every hidden row and gives back what was taken out.
    void PutBackAllRows();

    // Writes the merged file; false when the stream reports a failure.
    bool WriteMergedData(QIODevice *device, MergeRows rowSelection, bool includeHidden,
                         bool transpose) const;

    bool oldLayout() const { return m_oldLayout; }
    const QString &path() const { return m_path; }
    const QString &experimentName() const { return m_experimentName; }
    void setExperimentName(const QString &name) { m_experimentName = name; }
    const QString &date() const { return m_date; }
    SummaryRecord &overallSummary() { return m_overallSummary; }
    const SummaryRecord &overallSummary() const { return m_overallSummary; }
    const QMap<QString, QString> &headerValues() const { return m_headerValues; }
    MainModel *mainModel() { return &m_mainModel; }
    const MainModel *mainModel() const { return &m_mainModel; }
    MainProxy *mainProxy();
    SectionModel *sectionModel() { return &m_sectionModel; }
    const SectionModel *sectionModel() const { return &m_sectionModel; }
    ProxyModel *sectionProxy();
    const QVector<SummaryLayout> &summaryLayouts() const { return m_summaryLayouts; }
    // The raw-data columns the user hid in this document, for when it is
    // shown again.
    const QVector<int> &hiddenColumns() const { return m_hiddenColumns; }
    void setHiddenColumns(const QVector<int> &columns) { m_hiddenColumns = columns; }

private:
    void Adopt(LoadedFile &loaded);

    bool m_oldLayout = false;
    QString m_path;
    QVector<int> m_hiddenColumns;
    QString m_experimentName;
    QString m_date;
    SummaryRecord m_overallSummary;
    QMap<QString, QString> m_headerValues;
    MainModel m_mainModel;
    MainProxy m_mainProxy;
    SectionModel m_sectionModel;
    ProxyModel m_sectionProxy;
    QVector<SummaryLayout> m_summaryLayouts;
};

#endif
