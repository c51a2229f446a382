// Runs a fuzz target once over each file named on the command line, as libFuzzer does when it is
// given files: for builds without libFuzzer (the Windows tree), so that the seeds and every input
// that once crashed go through that build's readers too. Exit status 0 when every input passed
// the target's own checks (a failed check aborts).

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
  LLVMFuzzerInitialize(&argc, &argv);
  for (int i = 1; i < argc; ++i)
  {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in)
    {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::printf("passed %s (%zu bytes)\n", argv[i], bytes.size());
  }
  return 0;
}
