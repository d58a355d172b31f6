#include "analysis/trimhistogram.h"

#include "analysis/trimming.h"

#include <algorithm>
#include <cmath>

namespace {

// About twice the square root of the sample, within bounds that keep the
// shape readable.
const int FewestBins = 20;
const int MostBins = 80;

// The smallest of 1, 2 and 5 times a power of ten that is at least `raw`.
double RoundWidth(double raw)
{
    if (!(raw > 0))
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= raw)
            return step * power;
    }
    return 10 * power;
}

} // namespace

int TrimHistogram::BinOf(double rt) const
{
    // Compared as a double: a time far off the axis is no int.
    const double bin = std::floor((rt - first) / binWidth);
    if (!(bin > 0))
        return 0;
    return bin >= binCount - 1 ? binCount - 1 : int(bin);
}

int TrimHistogram::MaxCount() const
{
    int most = 0;
    for (const Panel &panel : panels) {
        for (int i = 0; i < binCount; ++i)
            most = qMax(most, panel.kept[i] + panel.trimmed[i]);
    }
    return most;
}

TrimHistogram TrimHistogram::Of(const TrimResult &result, int participant)
{
    TrimHistogram histogram;
    const auto chosen = [&](int cell) {
        return participant == AllParticipants || result.cells[cell].participant == participant;
    };
    double low = 0;
    double high = 0;
    int count = 0;
    for (const TrimInput::Trial &trial : result.trials) {
        if (!chosen(trial.cell))
            continue;
        low = count == 0 ? trial.rt : qMin(low, trial.rt);
        high = count == 0 ? trial.rt : qMax(high, trial.rt);
        ++count;
    }
    const int bins = qBound(FewestBins, int(std::ceil(2 * std::sqrt(double(count)))), MostBins);
    histogram.binWidth = RoundWidth((high - low) / bins);
    histogram.first = std::floor(low / histogram.binWidth) * histogram.binWidth;
    const double span = std::floor((high - histogram.first) / histogram.binWidth) + 1;
    // Times beyond what a double can subtract give no axis, and no picture.
    histogram.binCount = count == 0 || !std::isfinite(histogram.first) || !(span >= 1)
                             ? 0
                             : int(qMin(span, double(MostBins + 2)));

    histogram.panels.resize(result.conditions.size());
    for (int c = 0; c < result.conditions.size(); ++c) {
        Panel &panel = histogram.panels[c];
        panel.condition = result.conditions[c];
        panel.kept = QVector<int>(histogram.binCount, 0);
        panel.trimmed = QVector<int>(histogram.binCount, 0);
    }
    for (int t = 0; t < result.trials.size(); ++t) {
        const TrimInput::Trial &trial = result.trials[t];
        if (!chosen(trial.cell))
            continue;
        Panel &panel = histogram.panels[result.cells[trial.cell].condition];
        if (histogram.binCount == 0)
            break;
        const int bin = histogram.BinOf(trial.rt);
        if (result.status[t] == TrimStatus::Kept)
            ++panel.kept[bin];
        else
            ++panel.trimmed[bin];
    }

    // A cut-off is drawn where every cell of the panel shares it: always for
    // one participant, for all of them when the criterion is common.
    struct Shared
    {
        bool any = false;
        bool sameLow = true;
        bool sameHigh = true;
        double low = 0;
        double high = 0;
    };
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    QVector<Shared> shared(histogram.panels.size());
    for (int cell = 0; cell < result.cells.size(); ++cell) {
        if (!chosen(cell))
            continue;
        const TrimResult::Cell &data = result.cells[cell];
        Shared &panel = shared[data.condition];
        if (panel.any) {
            panel.sameLow = panel.sameLow && same(panel.low, data.lowCut);
            panel.sameHigh = panel.sameHigh && same(panel.high, data.highCut);
        }
        panel.low = data.lowCut;
        panel.high = data.highCut;
        panel.any = true;
    }
    for (int c = 0; c < histogram.panels.size(); ++c) {
        const Shared &panel = shared[c];
        QVector<double> &cutoffs = histogram.panels[c].cutoffs;
        if (!panel.any)
            continue;
        if (result.options.method != TrimOptions::Hybrid)
            cutoffs.append(result.options.minRt);
        if (panel.sameLow && !std::isnan(panel.low))
            cutoffs.append(panel.low);
        if (panel.sameHigh && !std::isnan(panel.high))
            cutoffs.append(panel.high);
        std::sort(cutoffs.begin(), cutoffs.end());
        cutoffs.erase(std::unique(cutoffs.begin(), cutoffs.end()), cutoffs.end());
    }
    // Conditions the chosen participant has no trials in are left out.
    const auto empty = [&](const Panel &panel) {
        return std::all_of(panel.kept.begin(), panel.kept.end(), [](int n) { return n == 0; })
               && std::all_of(panel.trimmed.begin(), panel.trimmed.end(), [](int n) { return n == 0; });
    };
    histogram.panels.erase(std::remove_if(histogram.panels.begin(), histogram.panels.end(), empty),
                           histogram.panels.end());
    return histogram;
}
