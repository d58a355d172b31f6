#include "dialogs/trimhistogramview.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const int LeftMargin = 44;
const int RightMargin = 12;
const int LabelHeight = 16;
const int AxisHeight = 16;
// Below this a panel is unreadable; the view grows and scrolls instead.
const int SmallestPanelHeight = 110;

QString RtText(double rt)
{
    return QString::number(rt, 'g', 6);
}

} // namespace

const QColor TrimHistogramView::KeptColor(70, 130, 180);
const QColor TrimHistogramView::TrimmedColor(235, 125, 40);
const QColor TrimHistogramView::CutoffColor(190, 20, 30);

TrimHistogramView::TrimHistogramView(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(320, 160);
    setAutoFillBackground(true);
    QPalette colors = palette();
    colors.setColor(QPalette::Window, Qt::white);
    setPalette(colors);
}

QSize TrimHistogramView::sizeHint() const
{
    return QSize(480, SmallestPanelHeight * qMax(2, histogram.panels.size()));
}

void TrimHistogramView::SetHistogram(const TrimHistogram &newHistogram)
{
    histogram = newHistogram;
    tallest = histogram.MaxCount();
    setMinimumHeight(qMax(160, SmallestPanelHeight * histogram.panels.size()));
    update();
}

QRectF TrimHistogramView::PlotArea(int panel) const
{
    const int panels = qMax(1, histogram.panels.size());
    const double panelHeight = double(height()) / panels;
    const double top = panel * panelHeight + LabelHeight;
    const double bottom = (panel + 1) * panelHeight - AxisHeight;
    return QRectF(QPointF(LeftMargin, top), QPointF(width() - RightMargin, qMax(top + 1, bottom)));
}

double TrimHistogramView::XOf(int panel, double rt) const
{
    const QRectF area = PlotArea(panel);
    const double span = histogram.binCount * histogram.binWidth;
    if (span <= 0)
        return area.left();
    return area.left() + (rt - histogram.first) / span * area.width();
}

double TrimHistogramView::BarHeight(int panel, int count) const
{
    return tallest == 0 ? 0 : PlotArea(panel).height() * count / tallest;
}

QRectF TrimHistogramView::KeptBar(int panel, int bin) const
{
    const QRectF area = PlotArea(panel);
    const double left = XOf(panel, histogram.first + bin * histogram.binWidth);
    const double right = XOf(panel, histogram.first + (bin + 1) * histogram.binWidth);
    const double height = BarHeight(panel, histogram.panels[panel].kept[bin]);
    // A one-pixel gap keeps neighbouring bars apart.
    return QRectF(QPointF(left, area.bottom() - height), QPointF(qMax(left, right - 1), area.bottom()));
}

QRectF TrimHistogramView::TrimmedBar(int panel, int bin) const
{
    const QRectF kept = KeptBar(panel, bin);
    const double height = BarHeight(panel, histogram.panels[panel].trimmed[bin]);
    return QRectF(QPointF(kept.left(), kept.top() - height), QPointF(kept.right(), kept.top()));
}

void TrimHistogramView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor text(60, 60, 60);
    // Only the panels in sight: a study may have thousands of conditions.
    const int panels = qMax(1, histogram.panels.size());
    const double panelHeight = double(height()) / panels;
    const int firstShown = qMax(0, int(event->rect().top() / panelHeight));
    const int lastShown = qMin(histogram.panels.size() - 1, int(event->rect().bottom() / panelHeight));
    for (int p = firstShown; p <= lastShown; ++p) {
        const TrimHistogram::Panel &panel = histogram.panels[p];
        const QRectF area = PlotArea(p);
        painter.setPen(text);
        painter.drawText(QRectF(area.left(), area.top() - LabelHeight, area.width(), LabelHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, panel.condition);
        painter.setPen(Qt::NoPen);
        for (int bin = 0; bin < histogram.binCount; ++bin) {
            painter.fillRect(KeptBar(p, bin), KeptColor);
            painter.fillRect(TrimmedBar(p, bin), TrimmedColor);
        }
        painter.setPen(QPen(text, 1));
        painter.drawLine(area.bottomLeft(), area.bottomRight());
        if (histogram.binCount > 0) {
            const QRectF axis(area.left() - LeftMargin / 2.0, area.bottom(),
                              area.width() + LeftMargin / 2.0 + RightMargin, AxisHeight);
            painter.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, RtText(histogram.first));
            painter.drawText(axis, Qt::AlignRight | Qt::AlignVCenter,
                             RtText(histogram.first + histogram.binCount * histogram.binWidth) + QStringLiteral(" ms"));
        }
        painter.setPen(QPen(CutoffColor, 2));
        for (double cut : panel.cutoffs) {
            const double x = XOf(p, cut);
            if (x >= area.left() && x <= area.right())
                painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
    }
}
