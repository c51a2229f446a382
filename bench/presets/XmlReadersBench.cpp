// Hostile documents of the largest size we read (1 MB, the preset-file limit) through the measure
// in front of TinyXML and through the readers that use it, against TinyXML's own parse of a flat
// document of the same size, which every reader has to pay for anyway.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tinyxml.h>

#include "core/Velquin.h"
#include "presets/StateChunk.h"
#include "presets/xml/BoundedXml.h"

namespace {

// The plug-in sets up its data folder when constructed: keep that out of the user's own.
const std::string& DataHome()
{
  static const std::string home = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "velquin-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr || ::setenv("XDG_DATA_HOME", pattern.c_str(), 1) != 0)
      std::abort();
    return pattern;
  }();
  return home;
}

constexpr size_t kDocumentBytes = 1 << 20;

std::string RepeatTo(const std::string& head, const std::string& piece, const std::string& tail)
{
  std::string text = head;
  while (text.size() + piece.size() + tail.size() <= kDocumentBytes)
    text += piece;
  return text + tail;
}

const std::string kHead = "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">";
const std::string kTail = "</PresetXMLTree>\n";

enum Document
{
  kDeep,       // elements nested as deep as the size allows
  kWide,       // one element with as many attributes as the size allows
  kFlat,       // siblings two attributes wide: as deep and wide as our own documents
};

const std::string& Text(int document)
{
  static const std::string texts[] = {
    RepeatTo(kHead, "<a>", kTail),
    RepeatTo(kHead + "<Preset", " a=\"\"", "/>" + kTail),
    RepeatTo(kHead, "<Param name=\"Gain\" val=\"1.000000\" />", kTail),
  };
  return texts[document];
}

void Report(benchmark::State& state, int document)
{
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Text(document).size()));
  state.SetLabel(document == kDeep ? "deep" : document == kWide ? "wide" : "flat");
}

void BM_MeasureXmlShape(benchmark::State& state)
{
  const std::string& text = Text(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(velquin::MeasureXmlShape(text));
  Report(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_MeasureXmlShape)->Arg(kDeep)->Arg(kWide)->Arg(kFlat)->Unit(benchmark::kMillisecond);

// The floor: TinyXML alone on the document every check lets through.
void BM_TinyXmlParseOfFlatDocument(benchmark::State& state)
{
  const std::string& text = Text(kFlat);
  for (auto _ : state)
  {
    TiXmlDocument doc;
    doc.Parse(text.c_str());
    benchmark::DoNotOptimize(doc.Error());
  }
  Report(state, kFlat);
}
BENCHMARK(BM_TinyXmlParseOfFlatDocument)->Unit(benchmark::kMillisecond);

// Host state as VST2's effSetChunk hands it over, through the plug-in's state reader.
void BM_StateReader(benchmark::State& state)
{
  DataHome();
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST2, nullptr});
  velquin::IByteChunk chunk;
  const int start = velquin::BeginStateChunk(chunk);
  chunk.PutStr(Text(static_cast<int>(state.range(0))));
  velquin::EndStateChunk(chunk, start);
  for (auto _ : state)
    benchmark::DoNotOptimize(plug.UnserializeState(chunk, 0));
  Report(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_StateReader)->Arg(kDeep)->Arg(kWide)->Arg(kFlat)->Unit(benchmark::kMillisecond);

// A preset file as the rescan checks it, read from disk.
void BM_PresetFileCheck(benchmark::State& state)
{
  const std::string path = DataHome() + "/bench.qvs";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Text(static_cast<int>(state.range(0)));
  velquin::Velquin plug(velquin::InstanceInfo{velquin::kAPIVST2, nullptr});
  std::string name;
  for (auto _ : state)
    benchmark::DoNotOptimize(plug._LoadPresetXML(plug, path, name, false, true));
  Report(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_PresetFileCheck)->Arg(kDeep)->Arg(kWide)->Arg(kFlat)->Unit(benchmark::kMillisecond);

} // namespace
