// Prints the benchmark table from the "QMBENCH <figure> <value>" lines of every run: each figure
// with its floor, minimum and median, and their ratios. A figure a run could not measure comes as
// "QMBENCH <figure> skipped". With --check, it fails (2) when a figure or floor of the table came
// from no run and was not skipped: a program that no longer measures what the table shows.
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One table line: a figure, the floor it is set against, and the labels and unit printed beside
// them; several rows may share a figure or a floor.
struct Row
{
    const char *label;
    const char *figure;
    const char *floor;
    const char *floorLabel;
    const char *unit;
};

// Start-up appears twice, once against each floor, and both memory figures share rss.floor; the
// counts in the labels are fixed text.
const Row kRows[] = {
    {"Start-up to home page painted with the feed", "startup.client", "startup.floor", "window first paint", "ms"},
    {"Start-up to home page painted with the feed", "startup.client", "startup.homefloor", "hand-made home page", "ms"},
    {"1,000 home-feed requests, decoded to records", "requests.client", "requests.floor", "bare QNAM + QJsonDocument", "ms"},
    {"10,000 game records mapped", "mapping.client", "mapping.floor", "QJsonDocument parse alone", "ms"},
    {"Load-more, one page of 20 rows", "listpage.client", "listpage.floor", "bare request + parse", "ms"},
    {"Scroll through 1,000 rows, per frame", "scroll.client", "scroll.floor", "QListWidget, same rows", "ms"},
    {"Memory, home page with its pictures", "rss.home", "rss.floor", "window first paint", "MiB"},
    {"Memory, after a news article opened and closed", "rss.article", "rss.floor", "window first paint", "MiB"},
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    // Even counts average the middle two: {3, 1, 4, 2} sorts to {1, 2, 3, 4} and gives 2.5. Every
    // call is guarded by an isEmpty check.
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

QString number(double v)
{
    // Fewer decimals as values grow: 4.5678 prints 4.568, 123.46 prints 123.5, 2048 prints 2048.
    return QString::number(v, 'f', v < 10 ? 3 : v < 1000 ? 1 : 0);
}

QString ratio(double figure, double floor)
{
    // A floor of zero or less prints "-" rather than dividing; 150 against 100 prints 1.50x.
    return floor > 0 ? QString::number(figure / floor, 'f', 2) + QLatin1Char('x') : QStringLiteral("-");
}

} // namespace

int main(int argc, char *argv[])
{
    // --check counts only as the first of exactly two arguments; the results file is always the
    // last argument.
    const bool check = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: qmbench-table [--check] RESULTS\n");
        return 2;
    }
    const char *results = argv[argc - 1];
    QFile in(QString::fromLocal8Bit(results));
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "qmbench-table: cannot read %s\n", results);
        return 2;
    }
    QHash<QString, QList<double>> values;
    QSet<QString> skipped;
    while (!in.atEnd()) {
        // simplified() folds runs of whitespace and the trailing newline, so only lines of exactly
        // three words that start with QMBENCH count; all else in the results is ignored.
        const QStringList parts = QString::fromUtf8(in.readLine()).simplified().split(QLatin1Char(' '));
        if (parts.size() != 3 || parts.at(0) != QLatin1String("QMBENCH"))
            continue;
        // A name may be both skipped and measured across runs; measured values win in the table.
        if (parts.at(2) == QLatin1String("skipped"))
            skipped.insert(parts.at(1));
        else
            values[parts.at(1)] << parts.at(2).toDouble();
    }
    // The run count is the most values any one figure has, as runs that skip or fail add fewer
    // lines.
    qsizetype runs = 0;
    for (const auto &v : values)
        runs = std::max(runs, v.size());

    const QStringList header = {"Figure", "Unit", "Min", "Median", "Floor", "Floor min", "Floor median", "Ratio min",
                                "Ratio median"};
    QList<QStringList> table;
    QStringList missing;
    for (const Row &r : kRows) {
        const QList<double> fig = values.value(QLatin1String(r.figure));
        const QList<double> flo = values.value(QLatin1String(r.floor));
        for (const char *figure : {r.figure, r.floor}) {
            const QString name = QLatin1String(figure);
            // A name is missing when no run reported it at all, not even as skipped; each is
            // listed once though rows share names.
            if (!values.contains(name) && !skipped.contains(name) && !missing.contains(name))
                missing << name;
        }
        const auto absent = [&](const char *figure) {
            return skipped.contains(QLatin1String(figure)) ? QStringLiteral("skipped") : QStringLiteral("-");
        };
        QStringList cells = {QString::fromUtf8(r.label), QString::fromUtf8(r.unit)};
        // Ratios need both sides; min is set against min and median against median.
        const bool both = !fig.isEmpty() && !flo.isEmpty();
        const double fmin = fig.isEmpty() ? 0 : *std::min_element(fig.begin(), fig.end());
        const double lmin = flo.isEmpty() ? 0 : *std::min_element(flo.begin(), flo.end());
        cells << (fig.isEmpty() ? absent(r.figure) : number(fmin))
              << (fig.isEmpty() ? absent(r.figure) : number(median(fig))) << QString::fromUtf8(r.floorLabel)
              << (flo.isEmpty() ? absent(r.floor) : number(lmin))
              << (flo.isEmpty() ? absent(r.floor) : number(median(flo)))
              << (both ? ratio(fmin, lmin) : QStringLiteral("-"))
              << (both ? ratio(median(fig), median(flo)) : QStringLiteral("-"));
        table << cells;
    }

    QList<qsizetype> widths;
    for (qsizetype i = 0; i < header.size(); ++i) {
        qsizetype w = header.at(i).size();
        for (const QStringList &row : table)
            w = std::max(w, row.at(i).size());
        widths << w;
    }
    const auto rightAligned = [](qsizetype i) { return i >= 2 && i != 4; };
    QTextStream out(stdout);
    const auto line = [&](const QStringList &cells) {
        out << "|";
        for (qsizetype i = 0; i < cells.size(); ++i)
            out << ' ' << (rightAligned(i) ? cells.at(i).rightJustified(widths.at(i)) : cells.at(i).leftJustified(widths.at(i)))
                << " |";
        out << '\n';
    };
    out << runs << " runs\n";
    line(header);
    out << "|";
    for (qsizetype i = 0; i < widths.size(); ++i)
        out << QString(widths.at(i) + 1, QLatin1Char('-')) << (rightAligned(i) ? ":" : "-") << "|";
    out << '\n';
    for (const QStringList &row : table)
        line(row);
    out.flush();
    // The table is printed before the check fails, so it shows even when the exit status is 2.
    if (check && !missing.isEmpty()) {
        std::fprintf(stderr, "qmbench-table: no run measured %s\n", qPrintable(missing.join(QStringLiteral(", "))));
        return 2;
    }
    return 0;
}
