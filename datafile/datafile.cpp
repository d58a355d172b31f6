#include "datafile/datafile.h"

#include "datafile/cellinterner.h"
#include "datafile/dataformat.h"
#include "datafile/linereader.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QTextStream>

#include <algorithm>
#include <numeric>

namespace {

const QString ExperimentNameKey = QStringLiteral(".Experiment Name");
const QString DateKey = QStringLiteral(".Date");

// Repeated titles get "#" marks, later copies more of them (t, t#, t## ...),
// so that every title of a file is distinct.
void MarkRepeatedTitles(QStringList &titles)
{
    QSet<QString> taken;
    taken.reserve(titles.size());
    for (QString &title : titles) {
        while (taken.contains(title))
            title += QLatin1Char('#');
        taken.insert(title);
    }
}

int ColumnKindOf(const QString &title, int column, int rtColumn)
{
    if (column == 0)
        return NotSummarised; // the loader's own "Flag" column
    if (title == DataFormat::BlockNameTitle)
        return BlockName;
    if (title == DataFormat::TrialNameTitle)
        return TrialName;
    if (title.contains(DataFormat::TrialVariableMark))
        return TrialVariable;
    if (rtColumn >= 0 && column > rtColumn)
        return OtherAfterRT;
    return NotSummarised;
}

const QString &GroupName(const QString &cell)
{
    return cell.isEmpty() ? DataFormat::NoName : cell;
}

// The records of one summary list while the loader fills it, found by name.
struct GroupList
{
    SummaryList records;
    QHash<QString, int> byName;
    // Cells of a column share their strings: a string seen before is found
    // by its address, and neighbouring rows mostly belong to the same group.
    QHash<const QChar *, int> byCell;
    const QChar *lastCell = nullptr;
    int lastRecord = -1;

    void Count(const QString &cell, int type, int rt)
    {
        const QChar *address = cell.constData();
        if (address != lastCell || lastRecord < 0) {
            auto known = byCell.constFind(address);
            if (known == byCell.constEnd())
                known = byCell.insert(address, RecordOf(GroupName(cell)));
            lastCell = address;
            lastRecord = known.value();
        }
        records[lastRecord].Count(type, rt);
    }

    int RecordOf(const QString &name)
    {
        auto found = byName.constFind(name);
        if (found == byName.constEnd()) {
            found = byName.insert(name, records.size());
            records.append(SummaryRecord(name));
        }
        return found.value();
    }

    SummaryList Finished()
    {
        for (SummaryRecord &record : records)
            record.Finish();
        return std::move(records);
    }
};

SummaryMap FinishedMap(QMap<QString, GroupList> &groups)
{
    SummaryMap map;
    for (auto entry = groups.begin(); entry != groups.end(); ++entry)
        map.insert(entry.key(), entry.value().Finished());
    return map;
}

// The entries of one summary list among the totals of hidden rows. Like
// GroupList, it finds a cell it has seen by the address of its shared string.
struct RemovedSlot
{
    QHash<QString, int> byName;
    QHash<const QChar *, int> byCell;
    const QChar *lastCell = nullptr;
    int lastEntry = -1;

    int EntryOf(const QString &cell, const SummaryLayout::Column &column,
                QVector<RemovedTotals> &list)
    {
        const QChar *address = cell.constData();
        if (address == lastCell && lastEntry >= 0)
            return lastEntry;
        auto known = byCell.constFind(address);
        if (known == byCell.constEnd())
            known = byCell.insert(address, EntryNamed(GroupName(cell), column, list));
        lastCell = address;
        lastEntry = known.value();
        return lastEntry;
    }

    int EntryNamed(const QString &name, const SummaryLayout::Column &column,
                   QVector<RemovedTotals> &list)
    {
        auto found = byName.constFind(name);
        if (found != byName.constEnd())
            return found.value();
        RemovedTotals entry;
        entry.name = name;
        entry.kind = column.kind;
        if (column.kind == TrialVariable || column.kind == OtherAfterRT)
            entry.title = column.title;
        list.append(entry);
        return byName.insert(name, list.size() - 1).value();
    }
};

QVector<RemovedTotals> InOrderOfFirstSight(const QVector<RemovedTotals> &list,
                                           const QVector<qint64> &firstSeen)
{
    QVector<int> order(list.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&firstSeen](int a, int b) { return firstSeen[a] < firstSeen[b]; });
    QVector<RemovedTotals> ordered;
    ordered.reserve(list.size());
    for (int entry : order)
        ordered.append(list[entry]);
    return ordered;
}

int BlockType(int type)
{
    return type == SelfCorrect ? Correct : type;
}

} // namespace

DataFile::DataFile(const QString &path) : DataFile()
{
    m_path = path;
    ReadDataFile();
}

DataFile::DataFile()
{
    m_mainProxy.setSourceModel(&m_mainModel);
    m_mainProxy.setDynamicSortFilter(false);
    m_sectionProxy.setSourceModel(&m_sectionModel);
}

DataFile::~DataFile() = default;

void DataFile::ReadDataFile()
{
    m_oldLayout = true;
    m_experimentName.clear();
    m_date.clear();
    m_headerValues.clear();
    QStringList titles;
    QVector<DataColumn> columns;
    QFile file(m_path);
    if (file.open(QIODevice::ReadOnly)) {
        LineReader reader(&file);
        QString titleLine1;
        const bool haveTitleLine1 = ReadHeader(reader, titleLine1);
        ReadTable(reader, haveTitleLine1 ? &titleLine1 : nullptr, titles, columns);
    }
    if (titles.isEmpty()) {
        titles.append(DataFormat::FlagTitle);
        columns.append(DataColumn());
    }
    Summarise(titles, columns);
    m_mainModel.SetData(titles, columns);
}

bool DataFile::ReadHeader(LineReader &reader, QString &titleLine1)
{
    const QString first = reader.NextString();
    m_oldLayout = !IsHeaderLine(first);
    if (m_oldLayout) {
        m_experimentName = reader.NextString(); // line 2; line 1 is not used
        m_date = reader.NextString();
        reader.NextString();
        return false;
    }
    QString line = first;
    while (IsHeaderLine(line) || IsHeaderSeparator(line)) {
        if (IsHeaderLine(line)) {
            const int tab = line.indexOf(QLatin1Char('\t'));
            m_headerValues.insert(line.left(tab), line.mid(tab + 1));
        }
        line = reader.NextString();
    }
    m_experimentName = m_headerValues.value(ExperimentNameKey);
    m_date = m_headerValues.value(DateKey);
    // The empty line after the header block is dropped; without it the line
    // that ended the block is already title line 1.
    if (line.isEmpty())
        return false;
    titleLine1 = line;
    return true;
}

void DataFile::ReadTable(LineReader &reader, const QString *titleLine1, QStringList &titles,
                         QVector<DataColumn> &columns)
{
    const QString upper = titleLine1 ? *titleLine1 : reader.NextString();
    const QString lower = upper.isNull() ? QString() : reader.NextString();
    if (lower.isNull())
        return;
    titles = ComposeTitles(upper, lower);
    MarkRepeatedTitles(titles);
    titles.prepend(DataFormat::FlagTitle);

    // Column 0 is the "Flag" column; the file's columns follow it.
    const int last = titles.size() - 1;
    columns = QVector<DataColumn>(titles.size());
    DataColumn *cells = columns.data();
    CellInterner &interner = CellInterner::Shared();
    QStringView line;
    while (reader.Next(line)) {
        int column = 1;
        int start = 0;
        for (;;) {
            const int tab = line.indexOf(QLatin1Char('\t'), start);
            const int end = tab < 0 ? line.size() : tab;
            cells[column].Append(interner.Intern(line.mid(start, end - start)));
            if (tab < 0 || column == last)
                break;
            ++column;
            start = tab + 1;
        }
        for (++column; column <= last; ++column)
            cells[column].Append(QString());
    }
    // The columns grew while rows came in; they keep only what they hold.
    for (DataColumn &column : columns)
        column.cells.squeeze();
    columns[0] = DataColumn(columns[1].cells.size());
}

void DataFile::Summarise(const QStringList &titles, const QVector<DataColumn> &columns)
{
    SummaryLayout layout;
    layout.codeColumn = titles.indexOf(DataFormat::ErrorCodeTitle);
    layout.rtColumn = titles.indexOf(DataFormat::ReactionTimeTitle);
    const int rows = columns[0].cells.size();
    QVector<int> types(rows, -1);
    QVector<int> rts(rows, 0);
    for (int row = 0; row < rows; ++row) {
        if (layout.codeColumn >= 0)
            types[row] = ResponseTypeOf(columns[layout.codeColumn].cells[row]);
        if (layout.rtColumn >= 0)
            rts[row] = WholeMilliseconds(columns[layout.rtColumn].cells[row]);
    }

    GroupList blocks;
    GroupList trials;
    QMap<QString, GroupList> variables;
    QMap<QString, GroupList> codeValues;
    if (layout.rtColumn >= 0) {
        for (int column = layout.rtColumn + 1; column < titles.size(); ++column) {
            const QString &title = titles[column];
            (title.contains(DataFormat::TrialVariableMark) ? variables : codeValues)[title];
        }
    }
    m_overallSummary = SummaryRecord();
    for (int column = 0; column < titles.size(); ++column) {
        const QString &title = titles[column];
        const int kind = ColumnKindOf(title, column, layout.rtColumn);
        if (kind == NotSummarised)
            continue;
        layout.columns.append({column, kind, title});
        GroupList &groups = kind == BlockName   ? blocks
                            : kind == TrialName ? trials
                            : kind == TrialVariable ? variables[title]
                                                    : codeValues[title];
        const QVector<QString> &cells = columns[column].cells;
        for (int row = 0; row < rows; ++row) {
            if (kind == BlockName) {
                m_overallSummary.Count(BlockType(types[row]), rts[row]);
                groups.Count(cells[row], BlockType(types[row]), rts[row]);
            } else {
                groups.Count(cells[row], types[row], rts[row]);
            }
        }
    }
    m_overallSummary.Finish();

    SummaryList blockList = blocks.Finished();
    SummaryList trialList = trials.Finished();
    SummaryMap variableMap = FinishedMap(variables);
    SummaryMap codeValueMap = FinishedMap(codeValues);
    m_sectionModel.SetSections(blockList, trialList, variableMap, codeValueMap);
    m_summaryLayouts = {layout};
}

bool DataFile::CombineFrom(const QVector<const DataFile *> &sources)
{
    if (sources.isEmpty())
        return true;
    CopyFrom(*sources.first());
    const QString firstName = sources.first()->experimentName();
    bool sameName = true;
    for (int i = 1; i < sources.size(); ++i) {
        sameName = sameName && sources[i]->experimentName() == firstName;
        AppendFrom(*sources[i]);
    }
    if (sameName)
        m_experimentName = firstName;
    FinishCombining();
    return sameName;
}

void DataFile::CopyFrom(const DataFile &other)
{
    m_experimentName = other.m_experimentName;
    m_date = other.m_date;
    m_mainModel.CopyRowStore(other.m_mainModel);
    m_overallSummary = other.m_overallSummary;
    m_sectionModel.CopySections(other.m_sectionModel);
    m_sectionModel.CarryRemovedTotals(other.m_sectionModel);
    m_summaryLayouts = other.m_summaryLayouts;
}

void DataFile::AppendFrom(const DataFile &other)
{
    if (!m_experimentName.isEmpty())
        m_experimentName += QLatin1String(" & ");
    m_experimentName += other.m_experimentName;
    if (!m_date.isEmpty())
        m_date += QLatin1Char(' ');
    m_date += other.m_date;

    const int firstRow = m_mainModel.AllRowCount();
    const QVector<int> mapping = m_mainModel.Append(other.m_mainModel);
    m_overallSummary.AddRecord(other.m_overallSummary);
    m_overallSummary.Finish();
    m_sectionModel.MergeSections(other.m_sectionModel);
    m_sectionModel.CarryRemovedTotals(other.m_sectionModel);

    const auto mapped = [&mapping](int column) { return column < 0 ? -1 : mapping.value(column, -1); };
    for (SummaryLayout layout : other.m_summaryLayouts) {
        layout.firstRow += firstRow;
        layout.codeColumn = mapped(layout.codeColumn);
        layout.rtColumn = mapped(layout.rtColumn);
        for (SummaryLayout::Column &column : layout.columns)
            column.column = mapped(column.column);
        m_summaryLayouts.append(layout);
    }
}

void DataFile::FinishCombining()
{
    m_mainModel.RebuildShownStore();
}

QVector<RemovedTotals> DataFile::RemovedTotalsOfRows(const QVector<int> &allRows) const
{
    // One slot per (kind, title) of a summary list; per slot, name to entry.
    QHash<QPair<int, QString>, int> slotOf;
    QVector<RemovedSlot> slotList;
    QVector<QVector<int>> slotsOfLayout(m_summaryLayouts.size());
    QVector<RemovedTotals> list;
    QVector<qint64> firstSeen; // per entry: where in `allRows` it first appears
    const QVector<DataColumn> &columns = m_mainModel.AllColumns();

    // The rows are visited in store order: the cells are then read in
    // sequence and neighbouring rows mostly meet the group seen last. The
    // entries are put in the order of their first appearance at the end.
    QVector<int> positionOf(m_mainModel.AllRowCount(), -1);
    for (int position = 0; position < allRows.size(); ++position) {
        const int row = allRows[position];
        if (row >= 0 && row < positionOf.size() && positionOf[row] < 0)
            positionOf[row] = position;
    }
    for (int row = 0; row < positionOf.size(); ++row) {
        if (positionOf[row] < 0)
            continue;
        const auto after = std::upper_bound(
            m_summaryLayouts.cbegin(), m_summaryLayouts.cend(), row,
            [](int r, const SummaryLayout &layout) { return r < layout.firstRow; });
        if (after == m_summaryLayouts.cbegin())
            continue;
        const int layoutIndex = int(after - m_summaryLayouts.cbegin()) - 1;
        const SummaryLayout &layout = m_summaryLayouts[layoutIndex];
        QVector<int> &layoutSlots = slotsOfLayout[layoutIndex];
        if (layoutSlots.isEmpty()) {
            for (const SummaryLayout::Column &column : layout.columns) {
                const bool titled = column.kind == TrialVariable || column.kind == OtherAfterRT;
                const QPair<int, QString> key(column.kind, titled ? column.title : QString());
                auto found = slotOf.constFind(key);
                if (found == slotOf.constEnd()) {
                    found = slotOf.insert(key, slotList.size());
                    slotList.append(RemovedSlot());
                }
                layoutSlots.append(found.value());
            }
        }

        const int type = layout.codeColumn >= 0
                             ? ResponseTypeOf(columns[layout.codeColumn].cells[row])
                             : -1;
        const int rt = layout.rtColumn >= 0
                           ? WholeMilliseconds(columns[layout.rtColumn].cells[row])
                           : 0;
        for (int i = 0; i < layout.columns.size(); ++i) {
            const SummaryLayout::Column &column = layout.columns[i];
            const QString &cell = columns[column.column].cells[row];
            const int entry = slotList[layoutSlots[i]].EntryOf(cell, column, list);
            const qint64 seen = (qint64(positionOf[row]) << 32) + i;
            if (entry == firstSeen.size())
                firstSeen.append(seen);
            firstSeen[entry] = qMin(firstSeen[entry], seen);
            list[entry].Count(column.kind == BlockName ? BlockType(type) : type, rt);
        }
    }
    return InOrderOfFirstSight(list, firstSeen);
}

void DataFile::TakeOutRows(const QVector<int> &shownRows)
{
    const QVector<int> &shownToAll = m_mainModel.ShownToAll();
    QVector<char> taken(shownToAll.size(), 0);
    QVector<int> distinct;
    QVector<int> allRows;
    for (int row : shownRows) {
        if (row < 0 || row >= shownToAll.size() || taken[row])
            continue;
        taken[row] = 1;
        distinct.append(row);
        allRows.append(shownToAll[row]);
    }
    if (distinct.isEmpty())
        return;
    const QVector<RemovedTotals> list = RemovedTotalsOfRows(allRows);
    m_mainModel.HideRows(distinct);
    for (const RemovedTotals &entry : list)
        if (entry.kind == BlockName)
            m_overallSummary.SubtractRecord(entry);
    m_overallSummary.Finish();
    m_sectionModel.SubtractRemovedTotals(list);
}

void DataFile::PutBackAllRows()
{
    if (m_mainModel.HiddenRowCount() == 0)
        return;
    m_mainModel.ShowAllRows();
    for (const RemovedTotals &entry : m_sectionModel.KeptRemovedTotals())
        if (entry.kind == BlockName)
            m_overallSummary.AddRecord(entry);
    m_overallSummary.Finish();
    m_sectionModel.RestoreRemovedTotals();
}

bool DataFile::WriteMergedData(QIODevice *device, MergeRows rowSelection, bool includeHidden,
                               bool transpose) const
{
    if (!device)
        return false;
    QTextStream stream(device);
    if (!transpose) {
        stream << '\n' << "{ " << m_experimentName << " }" << '\n'
               << "{ " << m_date << " }" << '\n' << '\n';
    }
    m_mainModel.WriteMergedRows(stream, rowSelection, includeHidden, transpose);
    stream.flush();
    return stream.status() == QTextStream::Ok;
}
