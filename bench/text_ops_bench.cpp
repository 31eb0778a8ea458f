// Format and Decode over dense JSON bodies of 1, 10 and 100 MB, under a GBK and a UTF-8
// process locale, next to a plain copy of the same bytes, which is the floor.
#include <clocale>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/text/CString.h"
#include "tools/text_ops.h"

namespace {

// The benchmark's second argument, state.range(1), indexes this array, so the locale values 0 and
// 1 in Sizes must stay in step with its two entries. Each entry's name also becomes the row's
// label.
const char* const kLocales[] = {"zh_CN.GBK", "zh_CN.UTF-8"};

// Sets the process-wide locale for the life of one benchmark function and restores the earlier
// locale when it is destroyed. Copying is disabled, so the restore runs exactly once.
class ProcessLocale {
public:
    // The current locale name is copied into a std::string before switching, because the next
    // setlocale call may overwrite the buffer that setlocale returns. m_ok records whether the
    // requested locale could be set on this machine.
    explicit ProcessLocale(const char* name) : m_previous(std::setlocale(LC_ALL, nullptr)) { m_ok = std::setlocale(LC_ALL, name); }
    ~ProcessLocale() { std::setlocale(LC_ALL, m_previous.c_str()); }
    ProcessLocale(const ProcessLocale&) = delete;
    ProcessLocale& operator=(const ProcessLocale&) = delete;
    bool ok() const { return m_ok; }

private:
    std::string m_previous;
    bool m_ok = false;
};

// One record of an API answer: numbers, lists, nested objects, URL-encoded values and
// some Chinese text in UTF-8.
std::string Record(std::mt19937& random)
{
    static const char* const kNames[] = {"\xE5\xBC\xA0\xE4\xB8\x89", "Alice", "\xE4\xB8\xAD\xE6\x96\x87 name", "bob%20smith"};
    std::uniform_int_distribution<int> number(0, 99999), pick(0, 3);
    std::string n = std::to_string(number(random));
    return "{\"id\":" + n + ",\"name\":\"" + kNames[pick(random)] + "\",\"tags\":[\"a\",\"b" + n +
           "\"],\"url\":\"http%3A%2F%2Fexample.cn%2Fq%3Fk%3D" + n + "%26w%3D%E4%B8%AD\",\"v\":[1,2," + n +
           "],\"o\":{\"x\":" + n + ",\"ok\":true}},";
}

// Builds each size's body once and keeps it for the rest of the process. Every benchmark and both
// locales therefore read identical bytes, and the fixed seed 7 makes the content repeat from run
// to run.
const CString& Body(int megabytes)
{
    static std::map<int, CString> bodies;
    CString& body = bodies[megabytes];
    // operator[] default-constructs a missing entry, so an empty body means this size has not been
    // built yet.
    if (body.IsEmpty()) {
        // Shifting by 20 bits turns megabytes into bytes: 10 becomes 10485760.
        const size_t size = static_cast<size_t>(megabytes) << 20;
        std::mt19937 random(7);
        std::string text = "[";
        while (text.size() < size) text += Record(random);
        // Truncating to the exact size usually cuts the last record short and leaves the array
        // unclosed. The byte counts reported per iteration are then exactly megabytes × 2^20.
        text.resize(size);
        body = CString(std::move(text));
    }
    return body;
}

// Runs after the timed loop, when state.iterations() holds the final count. Throughput is
// iterations times the input's length. A locale that could not be set turns the row into an error
// instead of a figure.
void SetUp(benchmark::State& state, const ProcessLocale& locale, const CString& input)
{
    if (!locale.ok()) state.SkipWithError("locale not installed");
    state.SetLabel(kLocales[state.range(1)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.GetLength());
}

void BM_Copy(benchmark::State& state)
{
    ProcessLocale locale(kLocales[state.range(1)]);
    const CString& body = Body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CString copy = body;
        benchmark::DoNotOptimize(copy.GetString());
    }
    SetUp(state, locale, body);
}

void BM_InsertLineBreaks(benchmark::State& state)
{
    ProcessLocale locale(kLocales[state.range(1)]);
    const CString& body = Body(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // InsertLineBreaks changes its argument in place, so each iteration needs a fresh copy of
        // the body. Making that copy is kept out of the timing.
        state.PauseTiming();
        CString text = body;
        state.ResumeTiming();
        InsertLineBreaks(text);
        benchmark::DoNotOptimize(text.GetString());
    }
    SetUp(state, locale, body);
}

// The second stage of Decode, on the text as the line-break rules left it.
void BM_PercentDecode(benchmark::State& state)
{
    ProcessLocale locale(kLocales[state.range(1)]);
    // A copy, so that InsertLineBreaks leaves the shared cached body untouched. It runs once,
    // before the loop, and the loop times PercentDecode alone.
    CString broken = Body(static_cast<int>(state.range(0)));
    InsertLineBreaks(broken);
    for (auto _ : state) {
        CString decoded = PercentDecode(broken);
        benchmark::DoNotOptimize(decoded.GetString());
    }
    // Bytes processed are counted from the text after InsertLineBreaks, not from the raw body.
    SetUp(state, locale, broken);
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    // Wall-clock time is reported rather than CPU time.
    bench->ArgNames({"MB", "locale"})->Unit(benchmark::kMillisecond)->UseRealTime();
    // Six cases per benchmark: 1, 10 and 100 MB under each locale index, passed as {size, locale}
    // to match range(0) and range(1).
    for (int locale : {0, 1}) {
        for (int megabytes : {1, 10, 100}) bench->Args({megabytes, locale});
    }
}

}  // namespace

BENCHMARK(BM_Copy)->Apply(Sizes);
BENCHMARK(BM_InsertLineBreaks)->Apply(Sizes);
BENCHMARK(BM_PercentDecode)->Apply(Sizes);

BENCHMARK_MAIN();
