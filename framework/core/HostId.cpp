#include "framework/core/HostId.h"

#include <cctype>
#include <cstring>

namespace velquin {
namespace {

struct HostRow
{
  const char* match;
  int id;
};

// Order matters: "vst live" before "live", "wavelab elements" before "wavelab",
// "kv_elementfx" before "element", and the catch-alls "standalone" and "www" last.
constexpr HostRow kHostTable[] = {
  {"vst live", 57},
  {"reaper", 1},
  {"protools", 2},
  {"cubase", 3},
  {"nuendo", 4},
  {"cakewalk", 5},
  {"vegas", 6},
  {"fruity", 7},
  {"samplitude", 8},
  {"live", 9},
  {"tracktion", 10},
  {"ntracks", 11},
  {"melodyne", 12},
  {"vstmanlib", 13},
  {"aulab", 14},
  {"forte", 15},
  {"chainer", 16},
  {"audition", 17},
  {"orion", 18},
  {"bias", 19},
  {"sawstudio", 20},
  {"logic", 21},
  {"garageband", 22},
  {"digital", 23},
  {"audiomulch", 25},
  {"presonus", 26},
  {"vst3plugintesthost", 27},
  {"ardour", 28},
  {"renoise", 29},
  {"openmpt", 30},
  {"wavelab elements", 32},
  {"wavelab", 31},
  {"twistedwave", 33},
  {"bitwig studio", 34},
  {"reason", 36},
  {"gwvst", 37},
  {"waveform", 38},
  {"audacity", 39},
  {"acoustica", 40},
  {"plugindoctor", 41},
  {"izotope rx", 42},
  {"savihost", 43},
  {"blue cat's vst host", 44},
  {"sadie", 45},
  {"spectralayers", 46},
  {"vsthost", 47},
  {"vst plugin analyser", 48},
  {"wavosaur", 49},
  {"mixbus32c", 50},
  {"kv_elementfx", 51},
  {"element", 51},
  {"juce vst host", 52},
  {"komplete kontrol", 53},
  {"vst3shell", 54},
  {"com.uaudio.luna", 55},
  {"audiogridderserver", 56},
  {"equalizer apo", 58},
  {"architect", 59},
  {"izotope vst3 host", 60},
  {"cantabile 3", 61},
  {"standalone", 24},
  {"www", 35},
};

static_assert(sizeof(kHostTable) / sizeof(kHostTable[0]) == 62);

} // namespace

int FindHostId(const char* productText)
{
  if (!productText)
    return 0;

  // The lower-case copy lives in a fixed buffer; a longer text is cut to fit.
  char lower[256];
  size_t length = 0;
  while (length < sizeof(lower) - 1 && productText[length] != '\0')
  {
    const auto byte = static_cast<unsigned char>(productText[length]);
    lower[length] = (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
    ++length;
  }
  lower[length] = '\0';

  for (const HostRow& row : kHostTable)
    if (std::strstr(lower, row.match) != nullptr)
      return row.id;
  return 0;
}

} // namespace velquin
