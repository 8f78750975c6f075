// Throughput of the secret mask (maskSecretText) over 64 MiB texts of the shapes a hostile or broken reply
// takes: a JSON reply cut off before its end, full of secret members; XML with secret elements; plain text;
// and texts built to make a naive mask go back over what it has seen (keys without values, tags without ends,
// query names without values). The goal is at least 100 MB/s for each. BM_CopyOnly is the floor under all of
// them: the one copy of the text that any mask returns, fresh memory included. The rows from BM_JsonNamesWithEscapes
// on hold the other spellings of the same secrets; each should take no more than twice BM_PlainText's time.
//
// The rows from BM_SecretCookies on show the other masks linear: a cookie line at 100 and 400 KiB (the second
// should take about four times the first), the secret values of a call found in plain text, and the excerpt of a
// parsed reply at 8 and 32 MiB, which stops at its 4 KiB: its time and the growth of the peak memory
// ("peak_KiB", measured through /proc/self/clear_refs) stay those of the excerpt, whatever the reply's size, where
// the whole text of the same replies (BM_WholeTextOfParsedReply) grows with them.
//   bench_secretmask [--benchmark_filter=...]

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/secretmask.h"
#include "nubokit/secretvalues.h"
#include "support/processstatus.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>

namespace {

const size_t kTextSize = 64u << 20;

std::string repeated(const std::string& piece)
{
    std::string text;
    text.reserve(kTextSize + piece.size());
    while (text.size() < kTextSize) {
        text += piece;
    }
    text.resize(kTextSize);
    return text;
}

std::string plainText()
{
    std::mt19937 generator(7);
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz      ,.:;\n\"<>/?&=";
    std::string text(kTextSize, ' ');
    for (char& c : text) {
        c = alphabet[generator() % alphabet.size()];
    }
    return text;
}

// `text` as a JSON string's content holds it, escaped `levels` times over.
std::string escaped(std::string text, int levels)
{
    for (int level = 0; level < levels; ++level) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\') {
                out.push_back('\\');
            }
            out.push_back(c);
        }
        text.swap(out);
    }
    return text;
}

void run(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        std::string masked = nubokit::maskSecretText(text);
        benchmark::DoNotOptimize(masked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_CopyOnly(benchmark::State& state)
{
    static const std::string text = plainText();
    for (auto _ : state) {
        std::string copy = text;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CopyOnly)->Unit(benchmark::kMillisecond);

void BM_CutJsonFullOfSecrets(benchmark::State& state)
{
    static const std::string text = "[" +
        repeated(R"({"token":"T0K3N","name":"report.docx","secretkey":"S",)"
                 R"("msg":"see /cb?ssid=abc&k=1","Password":"pw","size":12},)");
    run(state, text);
}
BENCHMARK(BM_CutJsonFullOfSecrets)->Unit(benchmark::kMillisecond);

void BM_EscapedJsonInAString(benchmark::State& state)
{
    static const std::string text =
        R"({"msg":")" + repeated(R"({\"access_token\":\"A\",\"user\":{\"sid\":\"x\"},\"n\":1},)");
    run(state, text);
}
BENCHMARK(BM_EscapedJsonInAString)->Unit(benchmark::kMillisecond);

void BM_XmlWithSecretElements(benchmark::State& state)
{
    static const std::string text =
        "<?xml version=\"1.0\"?><Error>" + repeated("<Code>Denied</Code><SessionToken>ST</SessionToken><K>v</K>");
    run(state, text);
}
BENCHMARK(BM_XmlWithSecretElements)->Unit(benchmark::kMillisecond);

void BM_PlainText(benchmark::State& state)
{
    static const std::string text = plainText();
    run(state, text);
}
BENCHMARK(BM_PlainText)->Unit(benchmark::kMillisecond);

void BM_KeysWithoutValues(benchmark::State& state)
{
    static const std::string text = repeated(R"("token" "password" <token <sid x ?ssid&token "x)");
    run(state, text);
}
BENCHMARK(BM_KeysWithoutValues)->Unit(benchmark::kMillisecond);

void BM_OneKeyThenNothing(benchmark::State& state)
{
    // One secret key near the start and none after: a search that goes back from the end for each key
    // reads the whole text once per key it finds.
    static const std::string text = R"({"zorv_sid":"z",)" + repeated(R"("name":"a","type":"b",)");
    run(state, text);
}
BENCHMARK(BM_OneKeyThenNothing)->Unit(benchmark::kMillisecond);

void BM_JsonNamesWithEscapes(benchmark::State& state)
{
    static const std::string text = "[" +
        repeated(R"({"\u0074oken":"T0K3N","n\u0061me":"report.docx","se\u0063retkey":"S","\ud83d\ude00":"\n",)"
                 R"("msg":"see /cb?ssid=abc&k=1","P\u0061ssword":"pw","size":12},)");
    run(state, text);
}
BENCHMARK(BM_JsonNamesWithEscapes)->Unit(benchmark::kMillisecond);

void BM_UrlsInJsonStrings(benchmark::State& state)
{
    static const std::string text =
        "[" + repeated(R"({"cb":"https:\/\/h\/cb?a=1\u0026access_token=T0K3N\u0026b=2","n":1},)");
    run(state, text);
}
BENCHMARK(BM_UrlsInJsonStrings)->Unit(benchmark::kMillisecond);

void BM_UrlFragmentsAndSeparators(benchmark::State& state)
{
    static const std::string text =
        repeated("https://h/cb#access_token=T0K3N&token_type=bearer;sid=x <a href=\"/cb?a=1&amp;code=C\">\n");
    run(state, text);
}
BENCHMARK(BM_UrlFragmentsAndSeparators)->Unit(benchmark::kMillisecond);

void BM_PercentEscapedQueryNames(benchmark::State& state)
{
    static const std::string text =
        repeated("GET /cb?tok%65n=T0K3N&n%61me=x&a+b=1&x-amz-security%2Dtoken=F HTTP/1.1\n");
    run(state, text);
}
BENCHMARK(BM_PercentEscapedQueryNames)->Unit(benchmark::kMillisecond);

void BM_JsonEscapedAtFourLevels(benchmark::State& state)
{
    // A string whose content holds members at levels 1 to 4, a secret among them at each.
    static const std::string text = [] {
        std::string member = R"({"token":"T","n":1})";
        for (int level = 3; level > 0; --level) {
            member = R"({"sid":"x","k":)" + std::to_string(level) + R"(,"s":")" + escaped(member, 1) + R"("})";
        }
        return R"({"msg":")" + repeated(escaped(member + ",", 1));
    }();
    run(state, text);
}
BENCHMARK(BM_JsonEscapedAtFourLevels)->Unit(benchmark::kMillisecond);

void BM_XmlElementSpellings(benchmark::State& state)
{
    static const std::string text = "<?xml version=\"1.0\"?><Error>" +
        repeated("<ns:Token>ST</ns:Token><Token\tx=\"1\">ST</Token><SessionToken><![CDATA[S<T>]]></SessionToken>"
                 "<K a=\"1\">v</K>");
    run(state, text);
}
BENCHMARK(BM_XmlElementSpellings)->Unit(benchmark::kMillisecond);

void BM_BackslashRunsAndSpelledBackslashes(benchmark::State& state)
{
    // Backslashes written "\u005c" one after another and long runs of plain ones: a level search that decodes
    // from each backslash on reads the rest of every chain again.
    static const std::string text =
        repeated(R"(\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u005c\u0022 )" +
                 std::string(127, '\\') + R"(" \\u0022x)");
    run(state, text);
}
BENCHMARK(BM_BackslashRunsAndSpelledBackslashes)->Unit(benchmark::kMillisecond);

void BM_SecretCookies(benchmark::State& state)
{
    // Many pairs without a value before the one with: a search for each pair's '=' that runs on past its ';' reads
    // the rest of the line once for every pair.
    std::string line;
    while (line.size() < static_cast<size_t>(state.range(0)) << 10) {
        line += "lang; ";
    }
    line += "zorv_sid=S3cr3tS3ss10n";
    for (auto _ : state) {
        std::string masked = nubokit::maskSecretCookies(line, '#');
        benchmark::DoNotOptimize(masked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(line.size()));
}
BENCHMARK(BM_SecretCookies)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

void BM_PlainTextWithSecretValues(benchmark::State& state)
{
    static const std::string text = plainText();
    const nubokit::SecretValues values({"sid-0123456789abcdef", "Ada-passw0rd", "T0K3N-of-the-call", "S3cr3tK3y/+="});
    for (auto _ : state) {
        std::string masked = nubokit::maskSecretText(text, values);
        benchmark::DoNotOptimize(masked);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_PlainTextWithSecretValues)->Unit(benchmark::kMillisecond);

// An error reply of `mebibytes` MiB and many members, as a service that answers with a large list would send it,
// parsed.
bool parsedReply(int mebibytes, JsonQtDoc& reply)
{
    const size_t size = static_cast<size_t>(mebibytes) << 20;
    std::string text = "{\"list\":[";
    for (int i = 0; text.size() < size; ++i) {
        text += R"({"id":)" + std::to_string(i) + R"(,"name":"report-)" + std::to_string(i) +
            R"(.docx","token":"T0K3N","note":"see /cb?ssid=abc&k=1"},)";
    }
    text += "{}]}";
    return reply.parse(text);
}

// Runs `work` once an iteration; the counter "peak_KiB" is the most it raised the peak resident memory.
template <typename Work> void runMeasuringPeak(benchmark::State& state, const Work& work)
{
    long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // What earlier iterations freed leaves the process, so that the peak counts this one alone.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = testsupport::statusKiB("VmRSS");
        state.ResumeTiming();
        std::string text = work();
        benchmark::DoNotOptimize(text);
        state.PauseTiming();
        peak = std::max(peak, testsupport::statusKiB("VmHWM") - before);
        state.ResumeTiming();
    }
    state.counters["peak_KiB"] = static_cast<double>(peak);
}

void BM_ExcerptOfParsedReply(benchmark::State& state)
{
    JsonQtDoc reply;
    if (!parsedReply(static_cast<int>(state.range(0)), reply)) {
        state.SkipWithError("the reply does not parse");
        return;
    }
    runMeasuringPeak(state, [&] { return nubokit::maskedMembersExcerpt(reply); });
}
BENCHMARK(BM_ExcerptOfParsedReply)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The yardstick of the two rows before: the whole compact text of the same replies, which is what an excerpt cut
// from it costs.
void BM_WholeTextOfParsedReply(benchmark::State& state)
{
    JsonQtDoc reply;
    if (!parsedReply(static_cast<int>(state.range(0)), reply)) {
        state.SkipWithError("the reply does not parse");
        return;
    }
    runMeasuringPeak(state, [&] { return nubokit::toString(reply); });
}
BENCHMARK(BM_WholeTextOfParsedReply)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
