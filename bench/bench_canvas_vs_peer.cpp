// Canvas operations against the same work done by OpenCV (benchmark-only peer), on 4096 x 4096
// images of 1, 3 and 4 channels, one thread on both sides. Every cell runs both sides in turns
// (the order alternates between rounds), reports the median time of each and the ratio
// ours / peer, and the largest difference between the two outputs where they are comparable.
// A summary table of the ratios is printed at the end. A few heavy operations run once more
// with threads on both sides ("<table> N threads" rows). Options: --rounds=N (default 5), and the
// usual --benchmark_filter=REGEX (cell names are "<table>/<operation>/<channels>").

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "core/threads/ParallelFor.h"
#include "imaging/canvas/CCanvasF32.h"
#include "imaging/canvas/CCanvasLibrary.h"
#include "imaging/canvas/CCanvasU8.h"

namespace {

using namespace OrvalisSDK;

constexpr int kSide = 4096;
int g_rounds = 5;

// A view of a canvas's pixels as a matrix (no copy).
cv::Mat View(CCanvas& c)
{
    const int type =
        c.ElemSize() == 1 ? CV_8UC(static_cast<int>(c.Channels())) : CV_32FC(static_cast<int>(c.Channels()));
    void* data = c.ElemSize() == 1 ? static_cast<void*>(c.DataU8(0)) : static_cast<void*>(c.DataF32(0));
    return cv::Mat(static_cast<int>(c.Height()), static_cast<int>(c.Width()), type, data, c.Step());
}

// Deterministic content: a smooth gradient with noise, so that filters and resampling see
// realistic neighbourhoods. Bytes cover 0..255, floats -1..1.
cv::Mat Pattern(int channels, bool isFloat)
{
    cv::Mat m(kSide, kSide, CV_8UC(channels));
    cv::RNG rng(12345);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    for (int y = 0; y < kSide; ++y) {
        std::uint8_t* p = m.ptr<std::uint8_t>(y);
        for (int x = 0; x < kSide * channels; ++x)
            p[x] = static_cast<std::uint8_t>((p[x] / 4 + (x / channels + y) / 43) & 0xFF);
    }
    if (!isFloat)
        return m;
    cv::Mat f;
    m.convertTo(f, CV_32F, 2.0 / 255.0, -1.0);
    return f;
}

std::unique_ptr<CCanvas> MakeCanvas(const cv::Mat& content)
{
    const int channels = content.channels();
    std::unique_ptr<CCanvas> c;
    if (content.depth() == CV_8U)
        c = std::make_unique<CCanvasU8>(kSide, kSide, channels, 0);
    else
        c = std::make_unique<CCanvasF32>(kSide, kSide, channels);
    content.copyTo(View(*c));
    return c;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// One cell: both sides' inputs, the timed calls, an untimed reset before each timed call
// (for operations that change the input's shape), and how to read each side's output.
struct Cell {
    std::function<void()> reset;  // may be empty
    std::function<void()> ours;
    std::function<void()> peer;
    std::function<cv::Mat()> ourOutput;   // may be empty: outputs not comparable
    std::function<cv::Mat()> peerOutput;  // may be empty
};

struct Result {
    double ours = 0, peer = 0, maxDiff = -1;
};
std::map<std::string, std::map<int, Result>> g_results;  // "table/op" -> channels -> result
std::vector<std::string> g_order;

// The work of an operation: given the pattern of a cell, the cell's calls.
using CellMaker = std::function<Cell(const cv::Mat& pattern)>;

void RunCell(benchmark::State& state, const std::string& key, int channels, bool isFloat,
             const CellMaker& make)
{
    const cv::Mat pattern = Pattern(channels, isFloat);
    Cell cell = make(pattern);
    auto resetIf = [&] {
        if (cell.reset)
            cell.reset();
    };
    Result r;
    // First calls: outputs compared on the same input, temporaries faulted in.
    resetIf();
    cell.ours();
    cell.peer();
    if (cell.ourOutput && cell.peerOutput) {
        const cv::Mat a = cell.ourOutput(), b = cell.peerOutput();
        if (a.size() == b.size() && a.type() == b.type())
            r.maxDiff = cv::norm(a, b, cv::NORM_INF);
    }
    std::vector<double> ours, peer;
    for (auto _ : state) {
        for (int round = 0; round < g_rounds; ++round) {
            const bool oursFirst = round % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == oursFirst) {
                    resetIf();
                    ours.push_back(Seconds(cell.ours));
                } else {
                    peer.push_back(Seconds(cell.peer));
                }
            }
        }
        state.SetIterationTime(Median(ours) + Median(peer));
    }
    r.ours = Median(ours);
    r.peer = Median(peer);
    state.counters["ours_ms"] = r.ours * 1e3;
    state.counters["opencv_ms"] = r.peer * 1e3;
    state.counters["ratio"] = r.ours / r.peer;
    if (r.maxDiff >= 0)
        state.counters["max_diff"] = r.maxDiff;
    if (!g_results.count(key))
        g_order.push_back(key);
    g_results[key][channels] = r;
}

// threads > 1: both sides may use that many threads for the cell (the canvas library's limit and
// OpenCV's thread count); otherwise both run on one thread.
void Add(const std::string& table, const std::string& op, std::vector<int> channels, const CellMaker& make,
         unsigned threads = 1)
{
    const std::string key =
        (threads > 1 ? table + " " + std::to_string(threads) + " threads" : table) + "/" + op;
    const bool isFloat = table == "f32";
    for (int n : channels) {
        benchmark::RegisterBenchmark((key + "/" + std::to_string(n)).c_str(),
                                     [key, n, isFloat, make, threads](benchmark::State& s) {
                                         CCanvasLibrary::SetOperationThreads(threads);
                                         cv::setNumThreads(static_cast<int>(threads));
                                         RunCell(s, key, n, isFloat, make);
                                         CCanvasLibrary::SetOperationThreads(1);
                                         cv::setNumThreads(1);
                                     })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

// An in-place operation on a canvas against an OpenCV call from a source into a destination.
// The canvas's own 5x5 Gauss kernel through the peer's general 2-D filter: the same work.
void PeerGauss5x5(const cv::Mat& s, cv::Mat& d)
{
    static const float k[25] = {2,  7,  12, 7,  2,  7,  31, 52, 31, 7,  12, 52, 127,
                                52, 12, 7,  31, 52, 31, 7,  2,  7,  12, 7,  2};
    cv::Mat kernel(5, 5, CV_32F, const_cast<float*>(k));
    cv::filter2D(s, d, -1, kernel / 571.0f, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
}

CellMaker InPlace(std::function<void(CCanvas&)> ours, std::function<void(const cv::Mat&, cv::Mat&)> peer)
{
    return [ours, peer](const cv::Mat& pattern) {
        std::shared_ptr<CCanvas> canvas(MakeCanvas(pattern).release());
        auto src = std::make_shared<cv::Mat>(pattern.clone());
        auto dst = std::make_shared<cv::Mat>();
        Cell c;
        c.ours = [canvas, ours] { ours(*canvas); };
        c.peer = [src, dst, peer] { peer(*src, *dst); };
        c.ourOutput = [canvas] { return View(*canvas); };
        c.peerOutput = [dst] { return *dst; };
        return c;
    };
}

// An operation whose canvas result is a new canvas (resampling). The canvas call must create its
// result (the destination must be empty on entry); the canvas library keeps the blocks of freed
// canvases for the next, so the peer likewise writes into its previous output's memory (its
// matrix is reused when the size and type match): neither side pays fresh page faults.
CellMaker IntoNew(std::function<CCanvas*(CCanvas&)> ours, std::function<void(const cv::Mat&, cv::Mat&)> peer)
{
    return [ours, peer](const cv::Mat& pattern) {
        std::shared_ptr<CCanvas> canvas(MakeCanvas(pattern).release());
        auto result = std::make_shared<std::unique_ptr<CCanvas>>();
        auto src = std::make_shared<cv::Mat>(pattern.clone());
        auto dst = std::make_shared<cv::Mat>();
        Cell c;
        c.ours = [canvas, result, ours] {
            result->reset();
            result->reset(ours(*canvas));
        };
        c.peer = [src, dst, peer] { peer(*src, *dst); };
        c.ourOutput = [result] { return *result ? View(**result) : cv::Mat(); };
        c.peerOutput = [dst] { return *dst; };
        return c;
    };
}

// An operation both sides do in place on their own image (the mirrors): the same memory read
// and written on each side. Both sides run equally often, so their outputs stay comparable.
CellMaker BothInPlace(std::function<void(CCanvas&)> ours, std::function<void(cv::Mat&)> peer)
{
    return [ours, peer](const cv::Mat& pattern) {
        std::shared_ptr<CCanvas> canvas(MakeCanvas(pattern).release());
        auto image = std::make_shared<cv::Mat>(pattern.clone());
        Cell c;
        c.ours = [canvas, ours] { ours(*canvas); };
        c.peer = [image, peer] { peer(*image); };
        c.ourOutput = [canvas] { return View(*canvas); };
        c.peerOutput = [image] { return *image; };
        return c;
    };
}

CCanvas* ResizeInto(CCanvas& c, int w, int h, int interpolation)
{
    CCanvas* out = nullptr;
    c.ResizeInto(&out, static_cast<uint32_t>(w), static_cast<uint32_t>(h), interpolation, CNV_ASPECT_NONE);
    return out;
}

cv::Mat Rect(int k)
{
    return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(k, k));
}

void RegisterTable(const std::string& t)
{
    const bool isFloat = t == "f32";
    const std::vector<int> all{1, 3, 4};
    const int half = kSide / 2, big = kSide * 3 / 2;

    // Conversions between the element types.
    if (isFloat) {
        Add(t, "byte -> float", all, [](const cv::Mat& pattern) {
            cv::Mat bytes;
            pattern.convertTo(bytes, CV_8U, 127.5, 127.5);
            auto source = std::shared_ptr<CCanvas>(MakeCanvas(bytes).release());
            auto canvas = std::make_shared<CCanvasF32>(kSide, kSide, pattern.channels());
            auto src = std::make_shared<cv::Mat>(bytes);
            auto dst = std::make_shared<cv::Mat>();
            Cell c;
            c.ours = [canvas, source] { canvas->Copy(*source); };
            c.peer = [src, dst] { src->convertTo(*dst, CV_32F, 2.0 / 255.0, -1.0); };
            c.ourOutput = [canvas] { return View(*canvas); };
            c.peerOutput = [dst] { return *dst; };
            return c;
        });
    } else {
        Add(t, "float -> byte", all, [](const cv::Mat& pattern) {
            cv::Mat floats;
            pattern.convertTo(floats, CV_32F, 2.0 / 255.0, -1.0);
            auto source = std::shared_ptr<CCanvas>(MakeCanvas(floats).release());
            auto canvas = std::make_shared<CCanvasU8>(kSide, kSide, pattern.channels(), 0);
            auto src = std::make_shared<cv::Mat>(floats);
            auto dst = std::make_shared<cv::Mat>();
            Cell c;
            c.ours = [canvas, source] { canvas->Copy(*source); };
            c.peer = [src, dst] { src->convertTo(*dst, CV_8U, 127.5, 127.5); };
            c.ourOutput = [canvas] { return View(*canvas); };
            c.peerOutput = [dst] { return *dst; };
            return c;
        });
    }

    Add(t, "colour -> grey", {3, 4}, [](const cv::Mat& pattern) {
        auto original = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
        auto canvas = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
        auto src = std::make_shared<cv::Mat>(pattern.clone());
        auto dst = std::make_shared<cv::Mat>();
        Cell c;
        c.reset = [canvas, original] { canvas->Copy(*original); };
        c.ours = [canvas] { canvas->ColourToGrey(nullptr); };
        c.peer = [src, dst] {
            cv::cvtColor(*src, *dst, src->channels() == 3 ? cv::COLOR_RGB2GRAY : cv::COLOR_RGBA2GRAY);
        };
        c.ourOutput = [canvas] { return View(*canvas); };
        c.peerOutput = [dst] { return *dst; };
        return c;
    });

    // Resampling, every case by ResizeInto against cv::resize.
    struct ResizeCase {
        const char* name;
        int side, ours, peer;
    };
    const ResizeCase resizes[] = {
        {"resize 1/2 super (area)", half, CNV_INTERP_SUPER, cv::INTER_AREA},
        {"resize 1/2 linear", half, CNV_INTERP_LINEAR, cv::INTER_LINEAR},
        {"resize 1.5x linear", big, CNV_INTERP_LINEAR, cv::INTER_LINEAR},
        {"resize 1/2 nearest", half, CNV_INTERP_NEAREST, cv::INTER_NEAREST},
        {"resize 1/2 cubic", half, CNV_INTERP_CUBIC, cv::INTER_CUBIC},
    };
    for (const ResizeCase& r : resizes)
        Add(t, r.name, all,
            IntoNew([r](CCanvas& c) { return ResizeInto(c, r.side, r.side, r.ours); },
                    [r](const cv::Mat& s, cv::Mat& d) {
                        cv::resize(s, d, cv::Size(r.side, r.side), 0, 0, r.peer);
                    }));

    // Neighbourhood filters (replicated borders on both sides).
    Add(t, "Gauss 3x3", all,
        InPlace([](CCanvas& c) { c.GaussianFilter(33); },
                [](const cv::Mat& s, cv::Mat& d) {
                    cv::GaussianBlur(s, d, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
                }));
    Add(t, "Gauss 5x5 (vs GaussianBlur)", all,
        InPlace([](CCanvas& c) { c.GaussianFilter(55); },
                [](const cv::Mat& s, cv::Mat& d) {
                    cv::GaussianBlur(s, d, cv::Size(5, 5), 0, 0, cv::BORDER_REPLICATE);
                }));
    Add(t, "Gauss 5x5 (vs filter2D)", all, InPlace([](CCanvas& c) { c.GaussianFilter(55); }, PeerGauss5x5));
    Add(t, "box 5x5", all,
        InPlace([](CCanvas& c) { c.BoxFilter(5, 5); },
                [](const cv::Mat& s, cv::Mat& d) {
                    cv::blur(s, d, cv::Size(5, 5), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                }));
    for (int k : {3, 5}) {
        const std::string size = std::to_string(k) + "x" + std::to_string(k);
        Add(t, "erode " + size, all,
            InPlace([k](CCanvas& c) { c.Erode(uint32_t(k), uint32_t(k)); },
                    [k](const cv::Mat& s, cv::Mat& d) {
                        cv::erode(s, d, Rect(k), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                    }));
        Add(t, "dilate " + size, all,
            InPlace([k](CCanvas& c) { c.Dilate(uint32_t(k), uint32_t(k)); },
                    [k](const cv::Mat& s, cv::Mat& d) {
                        cv::dilate(s, d, Rect(k), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                    }));
    }

    // Geometry.
    Add(t, "mirror left-right", all,
        BothInPlace([](CCanvas& c) { c.MirrorX(); }, [](cv::Mat& m) { cv::flip(m, m, 1); }));
    Add(t, "mirror top-bottom", all,
        BothInPlace([](CCanvas& c) { c.MirrorY(); }, [](cv::Mat& m) { cv::flip(m, m, 0); }));
    Add(t, "mirror both", all,
        BothInPlace([](CCanvas& c) { c.MirrorXY(); }, [](cv::Mat& m) { cv::flip(m, m, -1); }));
    Add(t, "rotate 90", all,
        InPlace([](CCanvas& c) { c.Rotate90(); },
                [](const cv::Mat& s, cv::Mat& d) { cv::rotate(s, d, cv::ROTATE_90_CLOCKWISE); }));

    // Streaming operations.
    Add(t, "fill", all, [](const cv::Mat& pattern) {
        auto canvas = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
        auto dst = std::make_shared<cv::Mat>(pattern.clone());
        const bool isF = pattern.depth() == CV_32F;
        Cell c;
        c.ours = [canvas] { canvas->SetWholeColour(CCanvasColour(0.2f, 0.4f, 0.6f, 0.8f)); };
        c.peer = [dst, isF] {
            dst->setTo(isF ? cv::Scalar(0.2, 0.4, 0.6, 0.8) : cv::Scalar(51, 102, 153, 204));
        };
        return c;
    });
    Add(t, "copy", all, [](const cv::Mat& pattern) {
        auto a = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
        auto b = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
        auto src = std::make_shared<cv::Mat>(pattern.clone());
        auto dst = std::make_shared<cv::Mat>(pattern.clone());
        Cell c;
        c.ours = [a, b] { b->Copy(*a); };
        c.peer = [src, dst] { src->copyTo(*dst); };
        c.ourOutput = [b] { return View(*b); };
        c.peerOutput = [dst] { return *dst; };
        return c;
    });
    // Two-canvas operations in place: a = a op b.
    auto twoCanvas = [](std::function<void(CCanvas&, const CCanvas&)> ours,
                        std::function<void(cv::Mat&, const cv::Mat&, double)> peer) {
        return [ours, peer](const cv::Mat& pattern) {
            auto a = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
            auto b = std::shared_ptr<CCanvas>(MakeCanvas(pattern).release());
            auto ma = std::make_shared<cv::Mat>(pattern.clone());
            auto mb = std::make_shared<cv::Mat>(pattern.clone());
            const double scale = pattern.depth() == CV_8U ? 1.0 / 255.0 : 1.0;
            Cell c;
            c.ours = [a, b, ours] { ours(*a, *b); };
            c.peer = [ma, mb, scale, peer] { peer(*ma, *mb, scale); };
            return c;
        };
    };
    Add(t, "add", all,
        twoCanvas([](CCanvas& a, const CCanvas& b) { a.AddCanvas(b); },
                  [](cv::Mat& a, const cv::Mat& b, double) { cv::add(a, b, a); }));
    Add(t, "multiply", all,
        twoCanvas([](CCanvas& a, const CCanvas& b) { a.MultiplyCanvas(b); },
                  [](cv::Mat& a, const cv::Mat& b, double scale) { cv::multiply(a, b, a, scale); }));
}

// A few heavy operations with threads on both sides (the machine's worker count).
void RegisterThreaded(const std::string& t)
{
    const unsigned threads = WorkerThreadCount();
    if (threads <= 1)
        return;
    const std::vector<int> all{1, 3, 4};
    Add(t, "Gauss 5x5 (vs filter2D)", all, InPlace([](CCanvas& c) { c.GaussianFilter(55); }, PeerGauss5x5),
        threads);
    Add(t, "erode 5x5", all,
        InPlace([](CCanvas& c) { c.Erode(5, 5); },
                [](const cv::Mat& s, cv::Mat& d) {
                    cv::erode(s, d, Rect(5), cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
                }),
        threads);
    Add(t, "resize 1.5x linear", all,
        IntoNew([](CCanvas& c) { return ResizeInto(c, kSide * 3 / 2, kSide * 3 / 2, CNV_INTERP_LINEAR); },
                [](const cv::Mat& s, cv::Mat& d) {
                    cv::resize(s, d, cv::Size(kSide * 3 / 2, kSide * 3 / 2), 0, 0, cv::INTER_LINEAR);
                }),
        threads);
}

void PrintSummary()
{
    std::printf("\n%-40s %10s %10s %10s   %s\n", "operation", "1 ch", "3 ch", "4 ch",
                "ours / OpenCV, 1 thread unless the row says (max |difference| of outputs)");
    for (const std::string& key : g_order) {
        std::printf("%-40s", key.c_str());
        std::string diffs;
        for (int n : {1, 3, 4}) {
            const auto& row = g_results[key];
            auto it = row.find(n);
            if (it == row.end()) {
                std::printf(" %10s", "-");
                continue;
            }
            std::printf(" %10.2f", it->second.ours / it->second.peer);
            char buf[32];
            if (it->second.maxDiff >= 0)
                std::snprintf(buf, sizeof buf, " %g", it->second.maxDiff);
            else
                std::snprintf(buf, sizeof buf, " -");
            diffs += buf;
        }
        std::printf("  %s\n", diffs.c_str());
    }
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            g_rounds = std::max(1, std::atoi(argv[i] + 9));
    BenchRun::PrintCores();
    cv::setNumThreads(1);
    CCanvasLibrary::SetOperationThreads(1);
    RegisterTable("u8");
    RegisterTable("f32");
    RegisterThreaded("u8");
    RegisterThreaded("f32");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
