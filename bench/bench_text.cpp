// Loading a 1 MiB Japanese file (detection, line-break normalisation,
// decoding) against a bare iconv(3) conversion of the same bytes to UTF-16.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "text/encode_detect.h"
#include "text/text_load.h"

namespace larkspire {
namespace {

// Source-like lines: code, Japanese comments, half-width katakana; LF
// breaks, so that the load has lines to normalise too.
std::string MakeFile(std::string (*encode)(UStringView)) {
  // The mix gives the decoders one-byte ASCII, half-width katakana and full-width characters, and
  // the empty entry becomes a lone line break.
  static const UString kLines[] = {
      u"/* 日本語のコメント：このファイルは性能測定用のサンプルです。 */",
      u"int CalculateTotal(int count) {  // 合計を計算する",
      u"    return count * 2;  // ｶﾀｶﾅも混ぜる",
      u"}",
      u"// 漢字、ひらがな、カタカナ、全角記号「」『』（）【】を含む行",
      u"static const char* kMessage = \"処理が完了しました\";",
      u"",
  };
  std::string bytes;
  for (std::size_t i = 0;; ++i) {
    const std::string line = encode(kLines[i % std::size(kLines)]) + "\n";
    // The size is checked before the append, so the text ends on a whole line at or just below
    // kMaxFileBytes and no multi-byte character is cut in half.
    if (bytes.size() + line.size() > kMaxFileBytes) break;
    bytes += line;
  }
  return bytes;
}

// Built on the first call and kept until exit; later calls only hand back the reference, so a
// timed loop can call this on each pass.
const std::string& Cp932File() {
  static const std::string bytes = MakeFile(EncodeCp932);
  return bytes;
}

const std::string& Utf8File() {
  static const std::string bytes = MakeFile(EncodeUtf8);
  return bytes;
}

// The encoding name is compared on each pass because a wrong detection would mean timing a
// different decoder.
void Load(benchmark::State& state, const std::string& bytes, const char16_t* expected) {
  for (auto _ : state) {
    // The result is destroyed at the end of the pass, so freeing it is part of the measured time.
    TLoadResult result = LoadTextBytes(bytes);
    benchmark::DoNotOptimize(result.text.data());
    if (result.encodingName != expected) state.SkipWithError("wrong encoding name");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void Iconv(benchmark::State& state, const std::string& bytes, const char* from) {
  // Naming the byte order keeps iconv from writing a byte-order mark ahead of the text.
  iconv_t cd = iconv_open("UTF-16LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  // Four bytes out per byte in is ample: an ASCII byte becomes 2 bytes, and a 4-byte UTF-8
  // sequence becomes a surrogate pair of 4.
  std::vector<char> out(bytes.size() * 4);
  for (auto _ : state) {
    // Null buffers put the descriptor back into its initial state, so no pass depends on the one
    // before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv wants a non-const pointer but does not write to the input; it advances both pointers
    // and both counts, so all four are set anew on each pass.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) state.SkipWithError("iconv failed");
    benchmark::DoNotOptimize(out.data());
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}

void BM_LoadCp932(benchmark::State& state) { Load(state, Cp932File(), u"SJIS"); }
void BM_IconvCp932(benchmark::State& state) { Iconv(state, Cp932File(), "CP932"); }
void BM_LoadUtf8(benchmark::State& state) { Load(state, Utf8File(), u"UTF8N"); }
void BM_IconvUtf8(benchmark::State& state) { Iconv(state, Utf8File(), "UTF-8"); }

// The parts, for seeing where the time goes.
void BM_DetectCp932(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CheckEncoding(Cp932File()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Cp932File().size()));
}
void BM_DetectUtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CheckEncoding(Utf8File()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Utf8File().size()));
}
void BM_NormaliseUtf8(benchmark::State& state) {
  // The temporary lives to the end of the statement, so the pointer is valid where it is used.
  for (auto _ : state) benchmark::DoNotOptimize(NormaliseLineBreaks(Utf8File(), u"LF").data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Utf8File().size()));
}
void BM_DecodeCp932(benchmark::State& state) {
  // Decodes the generated bytes directly, without the line-break step a load runs first.
  for (auto _ : state) benchmark::DoNotOptimize(DecodeCp932(Cp932File()).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Cp932File().size()));
}
void BM_DecodeUtf8(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DecodeUtf8(Utf8File()).data());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Utf8File().size()));
}

// Benchmarks run in registration order, so in a full run each load builds its file before its own
// timed loop and the detection loops find it ready.
BENCHMARK(BM_LoadCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IconvUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormaliseUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCp932)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeUtf8)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace larkspire
