#include "aermod_harness.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <optional>

namespace qvtest {

namespace {

const char* const kSurfaceFile = "harness.sfc";
const char* const kProfileFile = "harness.pfl";
const char* const kIncludeFile = "so_records.inc";
const char* const kErrorFile = "errors.out";
// The model reads aermod.inp and writes aermod.out in its working folder when it is given
// no arguments.
const char* const kControlFile = "aermod.inp";
const char* const kOutputFile = "aermod.out";

// Station ID and year shared by the met files' header and the ME pathway, so that the
// model has no mismatch to warn about.
const char* const kStation = "99999";
const int kYear = 2024;

QString Num(double v, int decimals) { return QString::number(v, 'f', decimals); }

bool WriteText(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
    f.write(text.toUtf8());
    return f.error() == QFileDevice::NoError;
}

QString ReadText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    return QString::fromUtf8(f.readAll());
}

// AERMET's two files. Surface records (read list-directed, 25 values): year month day
// julian-day hour, sensible heat flux W/m2, u* m/s, w* m/s, potential temperature gradient
// above the mixed layer K/m, convective and mechanical mixing heights m, Monin-Obukhov
// length m, roughness m, Bowen ratio, albedo, reference wind speed m/s and direction deg,
// its height m, temperature K and its height m, precipitation code and rate, RH %, surface
// pressure mb, cloud cover tenths; the trailing wind flag keeps the model from calling the
// data outdated. Profile records: year month day hour, height m, top-level flag, wind
// direction, speed, temperature deg C, sigma-theta and sigma-w (99 = missing).
void MetData(QString* surface, QString* profile) {
    QString sfc = QStringLiteral(
                      "   41.000N   87.000W          UA_ID: %1  SF_ID: %1  OS_ID:          "
                      "     VERSION: 24142\n")
                      .arg(kStation);
    QString pfl;
    struct Day { int month, day, julian, baseDir; double calm, windy; };
    // Two months, so that monthly emission factors change the result; the second day's
    // winds differ from the first's, so that the months are not interchangeable.
    const Day days[] = {{1, 31, 31, 180, 3.0, 4.5}, {2, 1, 32, 187, 2.5, 4.0}};
    for (const Day& d : days) {
        for (int h = 1; h <= 24; ++h) {
            int dir = (d.baseDir + 15 * h) % 360;
            if (dir == 0) dir = 360;
            const double speed = (h % 2) ? d.calm : d.windy;
            const bool convective = h >= 8 && h <= 18;
            const double tempK = convective ? 275.0 : 268.0;
            QStringList f;
            f << QString::number(kYear % 100) << QString::number(d.month) << QString::number(d.day)
              << QString::number(d.julian) << QString::number(h);
            if (convective) {
                f << "80.0" << "0.350" << "1.200" << "0.005" << "600." << "450." << "-45.0";
            } else {
                f << "-15.0" << "0.200" << "-9.000" << "-9.000" << "-999." << "250." << "45.0";
            }
            f << "0.100" << "1.00" << (convective ? "0.25" : "0.50") << Num(speed, 2)
              << Num(dir, 1) << "10.0" << Num(tempK, 1) << "2.0" << "0" << "0.00" << "70."
              << "1013." << "5" << "NAD-SFC";
            sfc += f.join(' ') + '\n';

            QStringList p;
            p << QString::number(kYear % 100) << QString::number(d.month) << QString::number(d.day)
              << QString::number(h) << "10.0" << "1" << Num(dir, 1) << Num(speed, 2)
              << Num(tempK - 273.15, 2) << "99.0" << "99.00";
            pfl += p.join(' ') + '\n';
        }
    }
    *surface = sfc;
    *profile = pfl;
}

QString PlotFileName(int index) { return QStringLiteral("plot_%1.plt").arg(index); }

QString ControlFile(const QString& soPathway, const QStringList& groups) {
    QStringList r;
    r << AermodRecord("CO", "STARTING", {})
      << AermodRecord("CO", "TITLEONE", "Source records read by the model")
      // Flat terrain: the tests are about sources, and no receptor then needs an elevation.
      << AermodRecord("CO", "MODELOPT", "CONC FLAT")
      << AermodRecord("CO", "AVERTIME", "1")
      << AermodRecord("CO", "POLLUTID", "OTHER")
      << AermodRecord("CO", "RUNORNOT", "RUN")
      << AermodRecord("CO", "ERRORFIL", kErrorFile)
      << AermodRecord("CO", "FINISHED", {});
    r << soPathway.trimmed();
    // A near-field Cartesian grid (20 m spacing within 100 m of the origin) and a polar grid
    // out to 1 km.
    r << AermodRecord("RE", "STARTING", {})
      << AermodRecord("RE", "GRIDCART", "NEAR STA")
      << AermodRecord("RE", "GRIDCART", "NEAR XYINC -100.0 11 20.0 -100.0 11 20.0")
      << AermodRecord("RE", "GRIDCART", "NEAR END")
      << AermodRecord("RE", "GRIDPOLR", "FAR STA")
      << AermodRecord("RE", "GRIDPOLR", "FAR ORIG 0.0 0.0")
      << AermodRecord("RE", "GRIDPOLR", "FAR DIST 150.0 250.0 400.0 600.0 800.0 1000.0")
      << AermodRecord("RE", "GRIDPOLR", "FAR GDIR 36 10.0 10.0")
      << AermodRecord("RE", "GRIDPOLR", "FAR END")
      << AermodRecord("RE", "DISCCART", "5.0 5.0")
      << AermodRecord("RE", "DISCCART", "-5.0 12.0")
      << AermodRecord("RE", "FINISHED", {});
    r << AermodRecord("ME", "STARTING", {})
      << AermodRecord("ME", "SURFFILE", kSurfaceFile)
      << AermodRecord("ME", "PROFFILE", kProfileFile)
      << AermodRecord("ME", "SURFDATA", QStringLiteral("%1 %2").arg(kStation).arg(kYear))
      << AermodRecord("ME", "UAIRDATA", QStringLiteral("%1 %2").arg(kStation).arg(kYear))
      << AermodRecord("ME", "PROFBASE", "0.0 METERS")
      << AermodRecord("ME", "FINISHED", {});
    // A plot file needs the highest value it plots to be one the model keeps (RECTABLE).
    r << AermodRecord("OU", "STARTING", {}) << AermodRecord("OU", "RECTABLE", "1 FIRST");
    for (int i = 0; i < groups.size(); ++i)
        r << AermodRecord("OU", "PLOTFILE",
                          QStringLiteral("1 %1 FIRST %2").arg(groups[i], PlotFileName(i)));
    r << AermodRecord("OU", "FINISHED", {});
    return r.join('\n') + '\n';
}

// The highest value in a plot file's third column (AVERAGE CONC); header lines start
// with '*'.
std::optional<double> HighestInPlotFile(const QString& path) {
    const QString text = ReadText(path);
    std::optional<double> best;
    for (const QString& line : text.split('\n')) {
        if (line.startsWith('*')) continue;
        const QStringList cols = line.split(' ', Qt::SkipEmptyParts);
        if (cols.size() < 3) continue;
        bool ok = false;
        const double v = cols[2].toDouble(&ok);
        if (ok && (!best || v > *best)) best = v;
    }
    return best;
}

}  // namespace

QString AermodRecord(const QString& pathway, const QString& keyword, const QString& params) {
    QString line = pathway.leftJustified(2, ' ', true) + ' ' + keyword.leftJustified(8, ' ');
    if (!params.isEmpty()) line += ' ' + params;
    return line;
}

QString AermodExecutable() { return QStringLiteral(QV_AERMOD_EXE); }

AermodResult RunAermod(const QString& dir, const QString& soText, bool includeForm,
                       const QStringList& groups) {
    AermodResult result;
    QDir d(dir);
    if (!d.mkpath(".")) {
        result.errors = "cannot create " + dir;
        return result;
    }

    QStringList allGroups{"ALL"};
    for (const QString& g : groups)
        if (!allGroups.contains(g, Qt::CaseInsensitive)) allGroups << g;

    // Leftovers of an earlier run in the same folder must not pass for this run's results.
    for (const QString& name : d.entryList({"plot_*.plt", kErrorFile, kOutputFile}, QDir::Files))
        d.remove(name);

    QString soPathway = soText;
    if (includeForm) {
        if (!WriteText(d.filePath(kIncludeFile), soText)) {
            result.errors = "cannot write the SO records file in " + dir;
            return result;
        }
        soPathway = AermodRecord("SO", "STARTING", {}) + '\n' +
                    AermodRecord("SO", "INCLUDED", kIncludeFile) + '\n' +
                    AermodRecord("SO", "FINISHED", {});
    }
    QString surface, profile;
    MetData(&surface, &profile);
    if (!WriteText(d.filePath(kSurfaceFile), surface) ||
        !WriteText(d.filePath(kProfileFile), profile) ||
        !WriteText(d.filePath(kControlFile), ControlFile(soPathway, allGroups))) {
        result.errors = "cannot write the model's input files in " + dir;
        return result;
    }

    QProcess model;
    model.setWorkingDirectory(d.absolutePath());
    model.setProcessChannelMode(QProcess::MergedChannels);
    model.start(AermodExecutable(), {});
    model.closeWriteChannel();
    if (!model.waitForStarted(30000)) {
        result.errors = "cannot start " + AermodExecutable() + ": " + model.errorString();
        return result;
    }
    if (!model.waitForFinished(300000)) {
        model.kill();
        model.waitForFinished(5000);
        result.errors = "the model did not finish within 5 minutes";
        return result;
    }
    const QString console = QString::fromLocal8Bit(model.readAll());
    result.ran = model.exitStatus() == QProcess::NormalExit;

    // Message lines: pathway, type and code ("SO E203"), input line, module, message. An
    // error found while the model sizes its arrays stops it before it opens the message
    // file; the same lines then stand only in the output file's message summary.
    static const QRegularExpression message(QStringLiteral("^([A-Z]{2}) ([EW])[0-9]{3} +[0-9]+ "));
    const QString errorFile = d.filePath(kErrorFile);
    const QString messages =
        ReadText(QFile::exists(errorFile) ? errorFile : d.filePath(kOutputFile));
    bool fatal = false;
    QStringList lines;
    for (const QString& raw : messages.split('\n')) {
        const QString line = raw.trimmed();
        const auto m = message.match(line);
        if (!m.hasMatch() || lines.contains(line)) continue;
        lines << line;
        if (m.captured(2) == "E") fatal = true;
    }
    const bool finished =
        ReadText(d.filePath(kOutputFile)).contains("AERMOD Finishes Successfully");
    result.success = result.ran && finished && !fatal;
    result.errors = lines.join('\n');
    // Without a message file (a crash, a bad control file) the console is all there is.
    if (!result.success && result.errors.isEmpty()) result.errors = console.trimmed();

    for (int i = 0; i < allGroups.size(); ++i) {
        if (const auto v = HighestInPlotFile(d.filePath(PlotFileName(i))))
            result.highest1hr.insert(allGroups[i], *v);
    }
    return result;
}

}  // namespace qvtest
