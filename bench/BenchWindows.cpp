// What the windows cost, each next to the cheapest Qt program doing the same
// visible work, so a figure is read as a ratio rather than against a machine.
// Floor and subject run in one process, their repetitions interleaved at
// random (see scripts/bench.sh), so a busy machine slows both alike; the
// table printed at the end compares medians.

#include "app/Program.h"
#include "app/TForm1.h"
#include "common/Application.h"
#include "map/BmpFile.h"
#include "map/TForm2.h"
#include "places/Globals.h"
#include "places/Loaders.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// ---- working folders --------------------------------------------------------

fs::path MakeTempFolder(const char* what)
{
    std::random_device rd;
    const fs::path p = fs::temp_directory_path() / ("talvane-bench-" + std::string(what) + "-" + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

void WriteFile(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

std::string Padded(std::string name, std::size_t width)
{
    name.resize(width, 'x');
    return name;
}

// Every table filled to its last record, with names as long as they are kept,
// so no later growth of the sample files can make the figure look better.
void WriteFullPlaceFiles(const fs::path& dir)
{
    std::string bridges;
    for (int i = 1; i <= BridgeCapacity; ++i)
        bridges += std::to_string(i) + "\r\n" + Padded("Bridge" + std::to_string(i), BridgeNameMax) + "\r\n" +
                   std::to_string(10000 + 3517 * i) + "\r\n" + std::to_string(40000 + 2903 * i) + "\r\nMeuse\r\n";
    std::string airfields = "Kormund airfields, winter 1944-45\r\n";
    for (int i = 1; i <= AirfieldCapacity; ++i)
        airfields += Padded("Field" + std::to_string(i), AirfieldNameMax) + "\r\n" + (i % 2 ? "Allied" : "Axis") +
                     "\r\n" + std::to_string(6000 + 13000 * i) + "\r\n" + std::to_string(50000 + 9000 * i) +
                     "\r\nA long description of the field\r\nA-" + std::to_string(70 + i) + "\r\n";
    std::string towns;
    for (int i = 1; i <= CityCapacity; ++i)
        towns += Padded("Town" + std::to_string(i), CityNameMax) + "\r\n" + std::to_string(5000 * i) + "\r\n" +
                 std::to_string(200000 - 4000 * i) + "\r\n";
    towns += "XXXX\r\n";
    WriteFile(dir / kBridgeFile, bridges);
    WriteFile(dir / kAirfieldFile, airfields);
    WriteFile(dir / kTownFile, towns);
}

fs::path g_sampleCopy;  // the working folder for everything built like main.cpp
fs::path g_fullPlaces;  // the place files at full capacity

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_windows: %s\n", why.c_str());
    std::exit(2);
}

// A box would wait for a click that never comes; one seen while building is
// closed and the run refused, since the figures would be of the error path.
template <class Build> void BuildOnceWithoutBoxes(const char* what, Build&& build)
{
    bool boxShown = false;
    QTimer watchdog;
    watchdog.setInterval(0);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxShown = true;
            box->close();
        }
    });
    watchdog.start();
    build();
    watchdog.stop();
    if (boxShown)
        Fail(std::string(what) + " showed an error box; is the sample data in " + g_sampleCopy.string() + "?");
}

// ---- 1. both windows, as start-up builds them -------------------------------

void BM_BothWindows(benchmark::State& state)
{
    for (auto _ : state) {
        auto program = std::make_unique<Program>();
        benchmark::DoNotOptimize(program->form2().MapBitmap.isNull());
        program.reset();
    }
}
BENCHMARK(BM_BothWindows)->Unit(benchmark::kMillisecond);

// The main window's 35 controls and the map window's scroll area, content,
// panel, picture and two labels, as plain widgets in two plain windows.
void BM_BareWindows(benchmark::State& state)
{
    for (auto _ : state) {
        auto main = std::make_unique<QWidget>();
        main->setWindowTitle(QStringLiteral("Talvane"));
        main->resize(771, 608);
        for (int i = 0; i < 35; ++i)
            (new QWidget(main.get()))->setGeometry(i * 2, i * 2, 20, 20);
        auto map = std::make_unique<QWidget>(nullptr, Qt::Window);
        map->resize(989, 693);
        QWidget* parent = map.get();
        for (int i = 0; i < 4; ++i) {
            auto* w = new QWidget(parent);
            w->setGeometry(1, 1, 1154, 750);
            parent = w;
        }
        (new QWidget(parent))->setGeometry(466, 724, 39, 13);
        (new QWidget(parent))->setGeometry(596, 724, 39, 13);
        benchmark::DoNotOptimize(parent);
        map.reset();
        main.reset();
    }
}
BENCHMARK(BM_BareWindows)->Unit(benchmark::kMillisecond);

// ---- 2. the three place files ------------------------------------------------

void BM_LoadPlaces(benchmark::State& state)
{
    const std::string dir = g_fullPlaces.string();
    for (auto _ : state) {
        auto g = std::make_unique<Globals>();
        g->DataDir = dir;
        LoadBridges(*g);
        LoadAirfields(*g);
        LoadCities(*g);
        benchmark::DoNotOptimize(g->CityCount);
    }
}
BENCHMARK(BM_LoadPlaces)->Unit(benchmark::kMicrosecond);

// Opening and reading the same three files whole, parsing nothing: what any
// reader pays the kernel.
void BM_ReadPlaceFilesRaw(benchmark::State& state)
{
    const std::string files[] = {(g_fullPlaces / kBridgeFile).string(), (g_fullPlaces / kAirfieldFile).string(),
                                 (g_fullPlaces / kTownFile).string()};
    char buffer[8192];
    for (auto _ : state) {
        for (const std::string& f : files) {
            const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
            while (::read(fd, buffer, sizeof buffer) > 0) {}
            ::close(fd);
        }
        benchmark::DoNotOptimize(buffer);
    }
}
BENCHMARK(BM_ReadPlaceFilesRaw)->Unit(benchmark::kMicrosecond);

// ---- 3. the map window -------------------------------------------------------

// Built on first use and destroyed in main(), while the application lives.
std::unique_ptr<Globals> g_sharedGlobals;
std::unique_ptr<TForm1> g_sharedForm1;

TForm1& SharedMainWindow()
{
    if (!g_sharedForm1) {
        g_sharedGlobals = std::make_unique<Globals>();
        BuildOnceWithoutBoxes("The main window", [] { g_sharedForm1 = std::make_unique<TForm1>(*g_sharedGlobals); });
    }
    return *g_sharedForm1;
}

void BM_MapWindow(benchmark::State& state)
{
    TForm1& form1 = SharedMainWindow();
    for (auto _ : state) {
        TForm2 form2(form1.globals());
        benchmark::DoNotOptimize(form2.MapBitmap.isNull());
    }
}
BENCHMARK(BM_MapWindow)->Unit(benchmark::kMillisecond);

void BM_QImageLoadBmp(benchmark::State& state)
{
    const QString file = QStringLiteral("ColorMap.bmp");
    for (auto _ : state) {
        QImage image(file);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QImageLoadBmp)->Unit(benchmark::kMillisecond);

// The map window's own reader alone, to tell its share from the window's.
void BM_LoadBmpFile(benchmark::State& state)
{
    for (auto _ : state) {
        QImage picture = LoadBmpFile("ColorMap.bmp");
        benchmark::DoNotOptimize(picture.constBits());
    }
}
BENCHMARK(BM_LoadBmpFile)->Unit(benchmark::kMillisecond);

// ---- 4. one Compute, from the click to the four fields -----------------------

// The window exposed is not yet the window mapped: until the expose event is
// handled, a button's repaint on press and release does nothing, which would
// leave the painting out of one side of the comparison.
void ShowAndPaint(QWidget& window)
{
    window.show();
    if (!QTest::qWaitFor([&] { return window.testAttribute(Qt::WA_Mapped); }))
        Fail("a window was never mapped");
    QApplication::processEvents();
}

// Shown, mapped and painted, without qWaitFor's naps between its looks.
void ShowAtOnce(QWidget& window)
{
    window.show();
    while (!window.testAttribute(Qt::WA_Mapped))
        QApplication::processEvents();
    QApplication::processEvents();
}

// The map is read, marked and painted when its window is first shown; the
// floor is the same window shown again, its map read already.
void MapShown(benchmark::State& state, bool again)
{
    TForm1& form1 = SharedMainWindow();
    for (auto _ : state) {
        state.PauseTiming();
        auto form2 = std::make_unique<TForm2>(form1.globals());
        if (again) {
            ShowAtOnce(*form2);
            form2->hide();
            QApplication::processEvents();
        }
        state.ResumeTiming();
        ShowAtOnce(*form2);
        benchmark::DoNotOptimize(form2->MapBitmap.constBits());
        state.PauseTiming();
        if (form2->MapBitmap.isNull())
            state.SkipWithError("the map was not read");
        form2.reset();
        state.ResumeTiming();
    }
}
void BM_MapFirstShow(benchmark::State& state) { MapShown(state, false); }
void BM_MapShownAgain(benchmark::State& state) { MapShown(state, true); }
BENCHMARK(BM_MapFirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapShownAgain)->Unit(benchmark::kMillisecond);

void BM_ComputeClick(benchmark::State& state)
{
    TForm1& form1 = SharedMainWindow();
    ShowAndPaint(form1);
    const Globals& g = form1.globals();
    // Two routes taken in turn, so every field changes on every iteration:
    // a field given its own text again is not repainted.
    struct End {
        int32_t x, z;
        QString name;
    };
    const auto airfield = [&](int i) {
        const TAirfieldRec& r = g.Airfields[std::size_t(i)];
        return End{r.X, r.Z, QString::fromStdString(r.Name)};
    };
    const auto bridge = [&](int i) {
        const TBridgeRec& r = g.Bridges[std::size_t(i)];
        return End{r.X, r.Z, QString::fromStdString(r.Name)};
    };
    const End routes[2][2] = {{airfield(0), bridge(g.BridgeCount - 1)}, {bridge(2), airfield(g.AirfieldCount - 1)}};
    int clicks = 0;
    QMetaObject::Connection counting = QObject::connect(form1.ComputeButton, &QPushButton::clicked, [&] { ++clicks; });
    std::size_t turn = 0;
    for (auto _ : state) {
        const End(&route)[2] = routes[turn++ % 2];
        form1.PickEndpoint(route[0].x, route[0].z, route[0].name);
        form1.PickEndpoint(route[1].x, route[1].z, route[1].name);
        QTest::mouseClick(form1.ComputeButton, Qt::LeftButton);
        QString fields[] = {form1.MPHEdit->text(), form1.KormundTimeEdit->text(), form1.MilesEdit->text(),
                            form1.KilometerEdit->text()};
        benchmark::DoNotOptimize(fields);
    }
    QObject::disconnect(counting);
    if (clicks != int(state.iterations()))
        state.SkipWithError("a click did not reach the Compute button");
    form1.hide();
}
BENCHMARK(BM_ComputeClick)->Unit(benchmark::kMicrosecond);

// The same traffic through plain widgets where the main window has its
// fields: six set for the two picks, a click on a plain button whose handler
// sets the heading label and four fields, four read back. Two sets of texts
// in turn, as above.
void BM_BareClick(benchmark::State& state)
{
    QWidget window;
    window.resize(771, 608);
    const QRect pickRects[6] = {{328, 246, 121, 21}, {328, 291, 121, 21}, {7, 399, 119, 21},
                                {328, 337, 121, 21}, {328, 380, 121, 21}, {8, 444, 121, 21}};
    const QRect resultRects[4] = {{8, 498, 208, 21}, {8, 543, 114, 21}, {328, 444, 121, 21}, {328, 499, 121, 21}};
    QLineEdit* picks[6];
    for (int i = 0; i < 6; ++i)
        (picks[i] = new QLineEdit(&window))->setGeometry(pickRects[i]);
    QLineEdit* results[4];
    for (int i = 0; i < 4; ++i)
        (results[i] = new QLineEdit(&window))->setGeometry(resultRects[i]);
    auto* heading = new QLabel(&window);
    heading->setGeometry(183, 400, 48, 21);
    auto* button = new QPushButton(QStringLiteral("Compute"), &window);
    button->setGeometry(69, 312, 75, 25);
    const QString pickTexts[2][6] = {{"6860", "54915", "Florennes", "189000", "140000", "Remagen"},
                                     {"30120", "61873", "Yvoir", "201431", "98744", "Mendig"}};
    const QString resultTexts[2][5] = {{"57", "0 Hours, 33 Minutes, 2 Seconds", "1982", "137.66", "221.54"},
                                       {"112", "0 Hours, 27 Minutes, 40 Seconds", "1660", "115.30", "185.56"}};
    std::size_t turn = 0;
    QObject::connect(button, &QPushButton::clicked, [&] {
        const QString(&texts)[5] = resultTexts[turn % 2];
        heading->setText(texts[0]);
        for (int i = 0; i < 4; ++i)
            results[i]->setText(texts[i + 1]);
    });
    ShowAndPaint(window);
    for (auto _ : state) {
        for (int i = 0; i < 6; ++i)
            picks[i]->setText(pickTexts[turn % 2][i]);
        QTest::mouseClick(button, Qt::LeftButton);
        QString fields[] = {results[0]->text(), results[1]->text(), results[2]->text(), results[3]->text()};
        benchmark::DoNotOptimize(fields);
        ++turn;
    }
}
BENCHMARK(BM_BareClick)->Unit(benchmark::kMicrosecond);

// ---- 5. scrolling the map ----------------------------------------------------

// A scroll moves what is on screen and paints the strip it uncovers, so
// each step goes a different way and far enough to uncover a wide strip.
constexpr QPoint kScrollSteps[] = {{120, 0}, {0, 90}, {-120, 0}, {0, -90}, {150, 60}, {-150, -60}};

void ScrollThrough(QScrollArea& area)
{
    for (const QPoint step : kScrollSteps) {
        area.horizontalScrollBar()->setValue(area.horizontalScrollBar()->value() + step.x());
        area.verticalScrollBar()->setValue(area.verticalScrollBar()->value() + step.y());
        QApplication::processEvents();
    }
}

void BM_MapScroll(benchmark::State& state)
{
    TForm1& form1 = SharedMainWindow();
    TForm2 form2(form1.globals());
    ShowAndPaint(form2);
    for (auto _ : state)
        ScrollThrough(*form2.ScrollBox);
    form2.hide();
}
BENCHMARK(BM_MapScroll)->Unit(benchmark::kMicrosecond);

// A picture of the map's size in a plain scroll area of the same size,
// painted by a plain widget.
class PlainPicture : public QWidget {
public:
    explicit PlainPicture(QImage picture) : picture_(std::move(picture)) { resize(picture_.size()); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

void BM_BareScroll(benchmark::State& state)
{
    QScrollArea area;
    area.resize(989, 693);
    area.setFrameShape(QFrame::NoFrame);
    QImage picture(1149, 741, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    area.setWidget(new PlainPicture(picture));
    ShowAndPaint(area);
    area.horizontalScrollBar()->setValue(185);
    area.verticalScrollBar()->setValue(79);
    for (auto _ : state)
        ScrollThrough(area);
}
BENCHMARK(BM_BareScroll)->Unit(benchmark::kMicrosecond);

// ---- the table of ratios -----------------------------------------------------

struct Pair {
    const char* subject;
    const char* floor;
    const char* what;
    double maxRatio;  // 0: no target on the ratio
    double maxSubjectMicros;  // 0: no target on the time itself
};

const Pair kPairs[] = {
    {"BM_BothWindows", "BM_BareWindows", "both windows built and destroyed", 0, 0},
    {"BM_LoadPlaces", "BM_ReadPlaceFilesRaw", "three place files at full capacity", 0, 100},
    {"BM_MapWindow", "BM_QImageLoadBmp", "map window built vs QImage of the BMP", 1.2, 0},
    {"BM_LoadBmpFile", "BM_QImageLoadBmp", "the map window's reader alone", 0, 0},
    {"BM_MapFirstShow", "BM_MapShownAgain", "map window first shown: read, marked, painted", 0, 10000},
    {"BM_ComputeClick", "BM_BareClick", "two picks, Compute clicked, four fields read", 0, 0},
    {"BM_MapScroll", "BM_BareScroll", "the map scrolled six steps", 0, 0},
};

// Whether a run was cut short by an error or a skip. Google Benchmark 1.8
// renamed the field (error_occurred became skipped, which also counts a skip
// the benchmark asked for); the benchmarks build with 1.7 to 1.9.
template <class R> bool RunCutShort(const R& run)
{
    if constexpr (requires { run.skipped; })
        return static_cast<bool>(run.skipped);
    else
        return run.error_occurred;
}

// Keeps every repetition's wall time and prints, after the usual output, the
// median of each benchmark next to its floor.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& r : reports) {
            const double micros = r.GetAdjustedRealTime() * 1e6 / benchmark::GetTimeUnitMultiplier(r.time_unit);
            const std::string name = r.run_name.function_name;
            repetitions_ = std::max<int64_t>(repetitions_, r.repetitions);
            if (r.run_type == Run::RT_Iteration && !RunCutShort(r))
                samples_[name].push_back(micros);
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                reportedMedian_[name] = micros;
        }
        ConsoleReporter::ReportRuns(reports);
    }

    // Returns false when a target is missed.
    bool PrintTable()
    {
        bool allMet = true;
        std::printf("\n%-16s %12s   %-20s %12s %8s  %-22s %s\n", "subject", "median us", "floor", "median us", "ratio",
                    "target", "what");
        for (const Pair& p : kPairs) {
            const auto s = Median(p.subject);
            const auto f = Median(p.floor);
            if (!s || !f)
                continue;
            const double ratio = *s / *f;
            std::string target = "-";
            bool met = true;
            if (p.maxRatio > 0) {
                met = ratio <= p.maxRatio;
                target = "ratio <= " + Format(p.maxRatio) + (met ? "  met" : "  MISSED");
            }
            if (p.maxSubjectMicros > 0) {
                met = *s < p.maxSubjectMicros;
                target = "< " + Format(p.maxSubjectMicros) + " us" + (met ? "  met" : "  MISSED");
            }
            allMet = allMet && met;
            std::printf("%-16s %12.2f   %-20s %12.2f %8.3f  %-22s %s\n", p.subject, *s, p.floor, *f, ratio,
                        target.c_str(), p.what);
        }
        std::printf("(median of %lld repetitions each, wall time; ratio = subject / floor)\n",
                    static_cast<long long>(repetitions_));
        return allMet;
    }

private:
    static std::string Format(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }

    std::optional<double> Median(const std::string& name) const
    {
        if (auto it = samples_.find(name); it != samples_.end() && !it->second.empty()) {
            std::vector<double> v = it->second;
            std::sort(v.begin(), v.end());
            const std::size_t n = v.size();
            return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
        }
        if (auto it = reportedMedian_.find(name); it != reportedMedian_.end())
            return it->second;
        return std::nullopt;
    }

    std::map<std::string, std::vector<double>> samples_;
    std::map<std::string, double> reportedMedian_;
    int64_t repetitions_ = 1;
};

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationDisplayName(QString::fromLatin1(kApplicationTitle));

    const fs::path sample = qEnvironmentVariableIsSet("TALVANE_SAMPLE_DATA")
                                ? fs::path(qEnvironmentVariable("TALVANE_SAMPLE_DATA").toStdString())
                                : fs::path(TALVANE_SAMPLE_DATA);
    g_sampleCopy = MakeTempFolder("data");
    g_fullPlaces = MakeTempFolder("places");
    std::error_code ec;
    fs::copy(sample, g_sampleCopy, fs::copy_options::recursive, ec);
    if (ec || !fs::exists(g_sampleCopy / "ColorMap.bmp"))
        Fail("cannot copy the sample data from " + sample.string());
    WriteFullPlaceFiles(g_fullPlaces);
    {
        Globals g;
        g.DataDir = g_fullPlaces.string();
        LoadBridges(g);
        LoadAirfields(g);
        LoadCities(g);
        if (g.BridgeCount != BridgeCapacity || g.AirfieldCount != AirfieldCapacity || g.CityCount != CityCapacity)
            Fail("the full place files did not fill the tables");
    }
    // Start-up reads everything from the working folder, as main.cpp does.
    fs::current_path(g_sampleCopy);
    BuildOnceWithoutBoxes("Building both windows", [] {
        Program program;
        // Passed its check with no box, so read only when first shown.
        if (!program.form2().MapBitmap.isNull())
            Fail("the map picture was read at start-up, not when the map window first shows");
    });

    benchmark::Initialize(&argc, argv);
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.PrintTable();
    benchmark::Shutdown();
    g_sharedForm1.reset();

    fs::current_path(fs::temp_directory_path());
    fs::remove_all(g_sampleCopy, ec);
    fs::remove_all(g_fullPlaces, ec);
    return met ? 0 : 1;
}
