// h265graph IN OUT --to hev1|hev1-bare|h265|same [--chunk N | --chunk random:SEED] [--bench]
// h265graph --property-pages [--close-after MS]
// Runs the transcoder in the system's filter graph between a file source and a file
// sink, prints what was negotiated and delivered, and writes what the sink received.
// With --bench it writes nothing: it times the stream through the graph for the target
// and through pass-through, the sink only counting, and prints the filter's cost.
#include <objbase.h>
#include <strmif.h>
#include <control.h>
#include <evcode.h>
#include <uuids.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "baseclasses/com_ptr.h"
#include "baseclasses/media_type.h"
#include "fileio/interrupt_cleanup.h"
#include "fileio/same_file.h"
#include "streams/chunk_plan.h"
#include "streams/picture_finder.h"
#include "streams/sample_check.h"
#include "h265graph/file_sink.h"
#include "h265graph/file_source.h"
#include "h265graph/graph_input.h"
#include "h265graph/graph_output.h"
#include "h265graph/property_frame.h"
#include "h265graph/type_names.h"
#include "multimedia/dshowflt/h265/transcoder/h265_media_types.h"
#include "multimedia/dshowflt/h265/transcoder/transcoder_clsids.h"

namespace {

// Exit codes: a bad command line, a failure, and a transcoder that is not registered.
constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kExitNoFilter = 3;

// Long enough for any test stream under Wine, short enough that a stuck graph fails.
constexpr DWORD kCompletionTimeoutMs = 60000;

const char kUsage[] =
    "usage: h265graph IN OUT --to hev1|hev1-bare|h265|same [--chunk N | --chunk random:SEED] "
    "[--bench] | h265graph --property-pages [--close-after MS]";

// kSame keeps the input's own type and so means pass-through; the other three each select one form
// in OutputType.
enum class Target { kIsoHev1, kHev1, kAnnexB, kSame };

struct Options {
    std::string in;
    std::string out;
    Target target = Target::kSame;
    ChunkPlan plan;
    bool bench = false;
};

bool ParseTarget(const std::string& text, Target* target) {
    struct TargetName {
        const char* name;
        Target target;
    };
    static const TargetName kTargets[] = {
        {"hev1", Target::kIsoHev1},
        {"hev1-bare", Target::kHev1},
        {"h265", Target::kAnnexB},
        {"same", Target::kSame},
    };
    for (const TargetName& t : kTargets) {
        if (text == t.name) {
            *target = t.target;
            return true;
        }
    }
    return false;
}

// IN and OUT come first and the options follow in any order. Five arguments are the least that can
// work: the program name, IN, OUT, --to and its value. False stands for an unknown option, a
// missing or bad value, or no --to; a repeated --to takes the last value.
bool ParseOptions(int argc, char** argv, Options* options) {
    if (argc < 5)
        return false;
    options->in = argv[1];
    options->out = argv[2];
    bool haveTarget = false;
    for (int i = 3; i < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--bench") {
            options->bench = true;
            // The loop steps by two, for a name and its value. With --bench at index 3, i drops to
            // 2 and the step brings it to 4, the very next argument.
            --i;  // a flag without a value
            continue;
        }
        if (i + 1 >= argc)
            return false;
        std::string value = argv[i + 1];
        if (name == "--to") {
            if (!ParseTarget(value, &options->target))
                return false;
            haveTarget = true;
        } else if (name == "--chunk") {
            if (!options->plan.Parse(value))
                return false;
        } else {
            return false;
        }
    }
    return haveTarget;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "h265graph: %s\n", message.c_str());
    return kExitFailure;
}

// Ten characters and the terminator fit the buffer: E_OUTOFMEMORY gives 0x8007000E. The cast makes
// a negative HRESULT print as its eight hex digits.
std::string HrText(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

// The type the transcoder's output is connected with.
HRESULT OutputType(const CMediaType& input, Target target, CMediaType* out) {
    // The input's type is copied first because the conversion works in place on *out; for kSame
    // the copy is already the answer.
    HRESULT hr = out->Set(input);
    if (FAILED(hr) || target == Target::kSame)
        return hr;
    H265MediaForm form = target == Target::kIsoHev1 ? kH265FormIsoHev1
                         : target == Target::kHev1  ? kH265FormHev1
                                                    : kH265FormAnnexB;
    return ConvertH265MediaType(out, form);
}

// Gives the first pin of the wanted direction, or VFW_E_NOT_FOUND when the enumeration ends
// without one.
HRESULT FindPin(IBaseFilter* filter, PIN_DIRECTION direction, VtComPtr<IPin>* pin) {
    VtComPtr<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    if (FAILED(hr))
        return hr;
    IPin* raw = nullptr;
    while (pins->Next(1, &raw, nullptr) == S_OK) {
        VtComPtr<IPin> candidate;
        // Next returns a pin with a reference the caller must release, so it goes into a smart
        // pointer before the direction test, which may skip the pin.
        candidate.Attach(raw);
        PIN_DIRECTION d;
        if (SUCCEEDED(candidate->QueryDirection(&d)) && d == direction) {
            *pin = candidate;
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// The still-playing codes count as errors too: the graph may go on after them, but the stream was
// damaged, so the run can't be used as a result. A user abort also ends the run as a failure.
bool IsErrorEvent(LONG code) {
    return code == EC_ERRORABORT || code == EC_USERABORT || code == EC_STREAM_ERROR_STOPPED ||
           code == EC_STREAM_ERROR_STILLPLAYING || code == EC_ERROR_STILLPLAYING ||
           code == EC_ERRORABORTEX;
}

// Waits on the graph's event handle, which is signalled while events are queued, and
// reads them with a zero timeout: under Wine a waiting GetEvent can answer E_ABORT at
// once. The run ends when EC_COMPLETE is queued, not at the next tick of a poll.
bool WaitForCompletion(IMediaEvent* events, std::string* error) {
    // The handle belongs to the graph, so it is waited on but not closed here.
    OAEVENT handle = 0;
    HRESULT hr = events->GetEventHandle(&handle);
    if (FAILED(hr) || !handle) {
        *error = "the graph gives no event handle: " + HrText(hr);
        return false;
    }
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps: from
    // 0xFFFFFF00 to 0x00000100 it gives 0x200, or 512 ms.
    DWORD started = GetTickCount();
    for (;;) {
        LONG code = 0;
        LONG_PTR param1 = 0;
        LONG_PTR param2 = 0;
        // The queue is emptied before each wait and once more after the last one, so an
        // EC_COMPLETE that arrives just at the deadline still counts. Events that are neither
        // completion nor error are freed and passed over.
        while (events->GetEvent(&code, &param1, &param2, 0) == S_OK) {
            // This releases whatever strings or interfaces the event carries. The code and param1
            // are still used below, but only as the plain numbers held in the local variables.
            events->FreeEventParams(code, param1, param2);
            if (code == EC_COMPLETE)
                return true;
            if (IsErrorEvent(code)) {
                *error = "the graph reported error event " + HrText(code) + " (" +
                         HrText(static_cast<HRESULT>(param1)) + ")";
                return false;
            }
        }
        DWORD waited = GetTickCount() - started;
        if (waited >= kCompletionTimeoutMs)
            break;
        // Waits only for what is left of the limit: 45000 ms in, at most 15000 more. The wait's
        // result isn't needed, because the loop reads the queue and the clock again whatever ended
        // it.
        WaitForSingleObject(reinterpret_cast<HANDLE>(handle), kCompletionTimeoutMs - waited);
    }
    *error = "no EC_COMPLETE within " + std::to_string(kCompletionTimeoutMs / 1000) + " s";
    return false;
}

// S_FALSE, for a thread already initialized, is a success too and needs its own CoUninitialize; a
// failed start must not be balanced.
struct ComScope {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ~ComScope() {
        if (SUCCEEDED(hr))
            CoUninitialize();
    }
};

// The graph and its three filters; released in order before COM goes, the output last.
struct Graph {
    // Members are destroyed in reverse order, so the sink goes before the output it was given a
    // pointer to. Moving this member below the filters would break that.
    GraphOutput output;
    VtComPtr<IGraphBuilder> builder;
    VtComPtr<IMediaControl> control;
    VtComPtr<IMediaEvent> events;
    VtComPtr<IBaseFilter> source;
    VtComPtr<IBaseFilter> transcoder;
    VtComPtr<IBaseFilter> sink;
    // These two own nothing: they point at the objects that source and sink keep alive, and give
    // access to the pins and counters that IBaseFilter doesn't offer.
    CFileSource* sourceFilter = nullptr;
    CFileSink* sinkFilter = nullptr;
    // Stops the graph before the filters are released, also on the early returns where Run failed.
    // control is still null when BuildGraph gave up before asking for it.
    ~Graph() {
        if (control)
            control->Stop();
    }
};

// Builds the graph for `target` and connects it. 0, or the exit code after the message.
int BuildGraph(Target target, GraphInput* input, Graph* graph) {
    Graph& g = *graph;
    // As applications do: the filter comes from the registered COM server.
    HRESULT hr = CoCreateInstance(CLSID_H265Transcoder, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IBaseFilter, g.transcoder.OutVoid());
    if (hr == REGDB_E_CLASSNOTREG) {
        std::fprintf(stderr,
                     "h265graph: the transcoder filter is not registered "
                     "(run regsvr32 VTranscoderH265.dll)\n");
        return kExitNoFilter;
    }
    if (FAILED(hr) || !g.transcoder)
        return Fail("cannot make the transcoder filter: " + HrText(hr));

    // The filter constructors report failure through hr, so it starts as S_OK. When the allocation
    // itself fails no constructor runs and hr still says success, hence the E_OUTOFMEMORY put in
    // its place for the message.
    hr = S_OK;
    g.sourceFilter = new (std::nothrow) CFileSource(input, &hr);
    g.source.Reset(g.sourceFilter);
    if (!g.sourceFilter || FAILED(hr))
        return Fail("cannot make the source filter: " +
                    HrText(g.sourceFilter ? hr : E_OUTOFMEMORY));
    g.sinkFilter = new (std::nothrow) CFileSink(&hr);
    g.sink.Reset(g.sinkFilter);
    if (!g.sinkFilter || FAILED(hr))
        return Fail("cannot make the sink filter: " + HrText(g.sinkFilter ? hr : E_OUTOFMEMORY));

    hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                          g.builder.OutVoid());
    if (FAILED(hr))
        return Fail("cannot create the filter graph: " + HrText(hr));
    if (FAILED(hr = g.builder->QueryInterface(IID_IMediaControl, g.control.OutVoid())) ||
        FAILED(hr = g.builder->QueryInterface(IID_IMediaEvent, g.events.OutVoid()))) {
        return Fail("the filter graph has no IMediaControl or IMediaEvent: " + HrText(hr));
    }
    // The filters have to be in the graph before ConnectDirect can join their pins.
    if (FAILED(hr = g.builder->AddFilter(g.source.Get(), L"Source")) ||
        FAILED(hr = g.builder->AddFilter(g.transcoder.Get(), L"Transcoder")) ||
        FAILED(hr = g.builder->AddFilter(g.sink.Get(), L"Sink"))) {
        return Fail("cannot add a filter to the graph: " + HrText(hr));
    }
    VtComPtr<IPin> transcoderIn;
    VtComPtr<IPin> transcoderOut;
    if (FAILED(hr = FindPin(g.transcoder.Get(), PINDIR_INPUT, &transcoderIn)) ||
        FAILED(hr = FindPin(g.transcoder.Get(), PINDIR_OUTPUT, &transcoderOut))) {
        return Fail("the transcoder lacks an input or output pin: " + HrText(hr));
    }
    // ConnectDirect puts no other filter in between, so a failure means these two pins don't agree
    // on this type. Intelligent connection could hide a refusal behind an inserted filter.
    hr = g.builder->ConnectDirect(g.sourceFilter->Pin(), transcoderIn.Get(), &input->type);
    if (FAILED(hr))
        return Fail("the transcoder refuses the input type " + DescribeType(input->type) + ": " +
                    HrText(hr));
    CMediaType outType;
    hr = OutputType(input->type, target, &outType);
    if (FAILED(hr))
        return Fail("cannot build the output type: " + HrText(hr));
    hr = g.builder->ConnectDirect(transcoderOut.Get(), g.sinkFilter->Pin(), &outType);
    if (FAILED(hr))
        return Fail("the transcoder refuses the output type " + DescribeType(outType) + ": " +
                    HrText(hr));
    return 0;
}

// Runs the connected graph to EC_COMPLETE once. 0, or the exit code after the message;
// *seconds is the time from Run to EC_COMPLETE.
int RunOnce(Graph* graph, double* seconds) {
    Graph& g = *graph;
    LARGE_INTEGER frequency;
    LARGE_INTEGER started;
    LARGE_INTEGER completedAt;
    QueryPerformanceFrequency(&frequency);
    // The clock starts before Run, so the graph's start-up is part of the measured time.
    QueryPerformanceCounter(&started);
    HRESULT hr = g.control->Run();
    if (FAILED(hr)) {
        // A read error names the cause, where the HRESULT from Run would only give its
        // consequence, so it is preferred when there is one.
        std::string why = g.sourceFilter->Pin()->ReadError();
        return Fail(why.empty() ? "the graph does not run: " + HrText(hr) : why);
    }
    std::string error;
    bool completed = WaitForCompletion(g.events.Get(), &error);
    // Taken before Stop, so that taking the stream down doesn't weigh on the figure.
    QueryPerformanceCounter(&completedAt);
    *seconds = static_cast<double>(completedAt.QuadPart - started.QuadPart) /
               static_cast<double>(frequency.QuadPart);
    // The graph is stopped whether or not it completed, and before the results are read, since the
    // input's counters may be read only once the run's thread has ended. Its own failure is
    // reported further down, after the likelier causes.
    hr = g.control->Stop();
    // The checks run from cause to consequence: an input that can't be read may also show up as a
    // missing completion or a failed delivery, and the first message should name the input.
    std::string readError = g.sourceFilter->Pin()->ReadError();
    if (!readError.empty())
        return Fail(readError);
    if (!completed)
        return Fail(error + " after " + std::to_string(g.sourceFilter->Pin()->Delivered()) +
                    " samples delivered");
    if (FAILED(hr))
        return Fail("the graph does not stop: " + HrText(hr));
    if (FAILED(g.sourceFilter->Pin()->LastResult()))
        return Fail("delivery failed: " + HrText(g.sourceFilter->Pin()->LastResult()));
    if (!g.sinkFilter->RecordedAll())
        return Fail("the sink could not write a sample");
    if (g.sinkFilter->Received() == 0)
        return Fail("the sink received no samples");
    return 0;
}

// Connects, opens the output, runs once, then judges the result. Each failure returns before
// Commit, so a refused run leaves no file under the output's name.
int RunGraph(const Options& options, GraphInput* input) {
    Graph g;
    int status = BuildGraph(options.target, input, &g);
    if (status != 0)
        return status;
    CMediaType negotiatedIn;
    CMediaType negotiatedOut;
    HRESULT hr;
    if (FAILED(hr = g.sourceFilter->Pin()->ConnectionMediaType(&negotiatedIn)) ||
        FAILED(hr = g.sinkFilter->Pin()->ConnectionMediaType(&negotiatedOut))) {
        return Fail("cannot read a connection's type: " + HrText(hr));
    }
    std::string error;
    // The output needs the type the sink was really connected with, for its form and its hvcC
    // record, so it opens after BuildGraph. It must be set on the sink before the run, because
    // samples are written as they arrive.
    if (!g.output.Open(options.out, negotiatedOut, &error))
        return Fail(error);
    g.sinkFilter->SetOutput(&g.output);
    double seconds = 0;
    status = RunOnce(&g, &seconds);
    if (status != 0)
        return status;
    // What the converter would refuse is refused here too, once the run has shown it.
    if (input->Malformed() != 0)
        return Fail(options.in + ": " +
                    MalformedSamplesMessage(input->Malformed(), input->SamplesRead()));
    // Malformed samples are reported before this check, as the more exact reason when both apply.
    if (!g.output.HoldsPicture())
        return Fail(options.in + ": " + kNoPictureMessage);
    if (!g.output.Commit(&error))
        return Fail(error);
    std::printf("input:  %s\n", DescribeType(negotiatedIn).c_str());
    std::printf("output: %s\n", DescribeType(negotiatedOut).c_str());
    std::printf("samples: delivered %d received %u\n", g.sourceFilter->Pin()->Delivered(),
                g.sinkFilter->Received());
    return 0;
}

// The stream through the target's graph and through pass-through, the sink only
// counting: the difference is the filter's own conversion, per MB of input. After a
// warm-up of each, the two alternate for kBenchRounds rounds, so that a busy machine
// weighs on both alike; each figure is the median of its rounds, with the extremes.
constexpr int kBenchRounds = 9;

// The values must not be empty. They are taken by copy because sorting would destroy the round
// order that RunBench needs to pair the legs. Nine values give index 4, the true middle; an even
// count would give the upper of the two middle ones.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int RunBench(const Options& options, GraphInput* input) {
    struct Leg {
        const char* name;
        Target target;
        std::vector<double> seconds;
    };
    // The order matters: the costs below are leg 0 minus leg 1.
    Leg legs[] = {{"convert", options.target, {}}, {"pass-through", Target::kSame, {}}};
    uint64_t inputBytes = 0;
    unsigned outputSamples = 0;
    // Round -1 is the warm-up: both legs run in full, but their times aren't kept, which leaves
    // kBenchRounds entries in each leg.
    for (int round = -1; round < kBenchRounds; ++round) {
        for (Leg& leg : legs) {
            // Each run gets a graph of its own, stopped and released before the next leg starts;
            // only the input is shared.
            Graph g;
            double seconds = 0;
            int status = BuildGraph(leg.target, input, &g);
            if (status == 0)
                status = RunOnce(&g, &seconds);
            if (status != 0)
                return status;
            if (round >= 0)
                leg.seconds.push_back(seconds);
            // Overwritten by each run, not summed: every run pushes the same samples, so the last
            // value is the size of one pass.
            inputBytes = g.sourceFilter->Pin()->DeliveredBytes();
            if (leg.target == options.target)
                outputSamples = g.sinkFilter->Received();
        }
    }
    double mb = static_cast<double>(inputBytes) / 1e6;
    // mb divides the figures below, so an input that delivered no bytes ends here.
    if (mb <= 0)
        return Fail("no input bytes");
    // Subtracting within a round cancels load that weighed on both legs: 0.050 s against 0.042 s
    // gives 0.008 s. The median of these differences can differ from the difference of the two
    // medians, and noise can make it negative.
    std::vector<double> costs;
    for (int round = 0; round < kBenchRounds; ++round)
        costs.push_back(legs[0].seconds[round] - legs[1].seconds[round]);
    std::printf("%d rounds, median (min to max):\n", kBenchRounds);
    for (const Leg& leg : legs) {
        // The pair holds iterators to the fastest and slowest round. Seconds become ms/MB by 1e3 /
        // mb: 0.5 s over 20 MB is 25 ms/MB.
        const auto range = std::minmax_element(leg.seconds.begin(), leg.seconds.end());
        std::printf("graph %s: %.3f s, %.3f ms/MB (%.3f to %.3f)\n", leg.name, Median(leg.seconds),
                    Median(leg.seconds) * 1e3 / mb, *range.first * 1e3 / mb,
                    *range.second * 1e3 / mb);
    }
    const double cost = Median(costs);
    std::printf("filter cost: %.3f ms/MB over pass-through (median of the rounds' differences)\n",
                cost * 1e3 / mb);
    if (outputSamples > 0) {
        // A cost of 0.008 s over 4000 output samples prints as 2000 ns each.
        std::printf("filter cost: %.0f ns per output sample (%u samples of %.0f bytes of input)\n",
                    cost * 1e9 / outputSamples, outputSamples,
                    static_cast<double>(inputBytes) / outputSamples);
    }
    return 0;
}

// The filter's property pages in the system's property frame, which needs a
// single-threaded apartment.
int RunPropertyPages(int argc, char** argv) {
    DWORD closeAfterMs = 0;
    if (argc == 4 && std::strcmp(argv[2], "--close-after") == 0) {
        char* end = nullptr;
        unsigned long ms = std::strtoul(argv[3], &end, 10);
        // Refuses an empty value, trailing text such as 500ms, zero, and more than 600000 ms,
        // which is ten minutes. strtoul accepts a minus sign and wraps, so -5 turns into a huge
        // number that the upper limit catches.
        if (!*argv[3] || *end || ms == 0 || ms > 600000) {
            std::fprintf(stderr, "%s\n", kUsage);
            return kExitUsage;
        }
        closeAfterMs = static_cast<DWORD>(ms);
    } else if (argc != 2) {
        std::fprintf(stderr, "%s\n", kUsage);
        return kExitUsage;
    }
    // This fails on a thread already in the multithreaded apartment, so main calls this function
    // before it creates a ComScope.
    HRESULT hr = OleInitialize(nullptr);
    if (FAILED(hr))
        return Fail("OLE does not start: " + HrText(hr));
    std::string error;
    int result = ShowTranscoderPropertyFrame(closeAfterMs, &hr, &error);
    // Balances OleInitialize before either outcome is reported; result, hr and error stay valid
    // after it.
    OleUninitialize();
    if (result == 0)
        return 0;
    if (hr == REGDB_E_CLASSNOTREG) {
        std::fprintf(stderr, "h265graph: the transcoder filter is not registered\n");
        return kExitNoFilter;
    }
    return Fail(error + ": " + HrText(hr));
}

}  // namespace

int main(int argc, char** argv) {
    toolfiles::RemoveTemporaryFilesOnInterrupt();
    // The property pages have their own command line, which ParseOptions would refuse.
    if (argc >= 2 && std::strcmp(argv[1], "--property-pages") == 0)
        return RunPropertyPages(argc, argv);
    Options options;
    if (!ParseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "%s\n", kUsage);
        return kExitUsage;
    }
    // A benchmark writes nothing, so OUT may then name the input itself.
    if (!options.bench && toolfiles::IsSameFile(options.in, options.out))
        return Fail(options.in + " and " + options.out + " are the same file");
    // Declared ahead of the COM scope and of the graphs made in the calls below, so it outlives
    // the source filters that keep a pointer to it.
    GraphInput input;
    std::string error;
    // Loading comes first because the source's type and largest sample must be known when the
    // graph is built; a bad input is thus reported before COM starts.
    if (!input.Load(options.in, options.plan, &error))
        return Fail(options.in + ": " + error);
    ComScope com;
    if (FAILED(com.hr))
        return Fail("COM does not start: " + HrText(com.hr));
    // Both functions destroy their graphs before returning, so each COM object is released while
    // com still holds the apartment open.
    return options.bench ? RunBench(options, &input) : RunGraph(options, &input);
}
