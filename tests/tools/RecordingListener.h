#pragma once

// Keeps every call a plug-in made to its host, in order, for tests to inspect.

#include "tools/host/HostedPlugin.h"

#include <mutex>
#include <string>
#include <vector>

namespace velquin::host::test {

class RecordingListener final : public HostListener
{
public:
  void OnParameterAutomated(int index, double normalized) override
  {
    Add("automate " + std::to_string(index) + " " + std::to_string(normalized));
  }
  void OnBeginEdit(int index) override { Add("begin " + std::to_string(index)); }
  void OnEndEdit(int index) override { Add("end " + std::to_string(index)); }
  void OnLatencyChanged(int latencySamples) override
  {
    std::lock_guard lock(mMutex);
    latencies.push_back(latencySamples);
    calls.push_back("latency " + std::to_string(latencySamples));
  }
  void OnResizeRequest(int width, int height) override
  {
    Add("resize " + std::to_string(width) + "x" + std::to_string(height));
  }

  std::vector<std::string> Calls()
  {
    std::lock_guard lock(mMutex);
    return calls;
  }
  std::vector<int> Latencies()
  {
    std::lock_guard lock(mMutex);
    return latencies;
  }

private:
  void Add(std::string call)
  {
    std::lock_guard lock(mMutex);
    calls.push_back(std::move(call));
  }

  std::mutex mMutex;
  std::vector<std::string> calls;
  std::vector<int> latencies;
};

} // namespace velquin::host::test
