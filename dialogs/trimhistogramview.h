#ifndef TRIMHISTOGRAMVIEW_H
#define TRIMHISTOGRAMVIEW_H

#include "analysis/trimhistogram.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

// Paints a trimming histogram: one panel per condition above each other on
// one axis, kept and trimmed trials stacked in two colours, the cut-offs as
// vertical lines. The geometry is public so that what is drawn can be checked.
class TrimHistogramView : public QWidget
{
    Q_OBJECT

public:
    static const QColor KeptColor;
    static const QColor TrimmedColor;
    static const QColor CutoffColor;

    explicit TrimHistogramView(QWidget *parent = nullptr);

    void SetHistogram(const TrimHistogram &histogram);
    const TrimHistogram &Histogram() const { return histogram; }

    // Where the bars of a panel stand, in widget coordinates.
    QRectF PlotArea(int panel) const;
    double XOf(int panel, double rt) const;
    // The kept part of a bar (from the base line up) and the trimmed part above it.
    QRectF KeptBar(int panel, int bin) const;
    QRectF TrimmedBar(int panel, int bin) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double BarHeight(int panel, int count) const;

    TrimHistogram histogram;
    int tallest = 0; // the scale of every panel
};

#endif
