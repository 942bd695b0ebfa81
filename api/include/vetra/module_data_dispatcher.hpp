#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "vetra/vetra.h"
#include "vetra/vetra_export.h"

namespace vetra::device {
class BaseKinletVariant;
}  // namespace vetra::device

namespace vetra::modules {

// A payload of a sensor module with one further value. Nothing creates one
// yet.
struct ModuleDataEntry {
    std::vector<uint8_t> data;
    uint64_t value = 0;
};

// A place for a future push delivery of module data. It delivers nothing: it
// has no way to subscribe and never runs a worker. It can only be made (by
// BaseKinletVariant::GetModuleDispatcher), stopped and destroyed.
class VETRA_API ModuleDataDispatcher {
  public:
    ModuleDataDispatcher(vetra::device::BaseKinletVariant& device, kl_base_t* handle);
    ~ModuleDataDispatcher();
    ModuleDataDispatcher(const ModuleDataDispatcher&) = delete;
    ModuleDataDispatcher& operator=(const ModuleDataDispatcher&) = delete;

    // Returns at once: there is no worker to wait for.
    void Stop();

  private:
    // Kept for the delivery to come; nothing reads them yet.
    [[maybe_unused]] vetra::device::BaseKinletVariant& m_device;
    [[maybe_unused]] kl_base_t* m_handle;
    // Guards m_subscriptions and m_latest.
    std::mutex m_mutex;
    std::unordered_map<
        std::string,
        std::unordered_map<uint64_t, std::function<void(const std::vector<ModuleDataEntry>&)>>>
        m_subscriptions;
    std::unordered_map<std::string, std::vector<ModuleDataEntry>> m_latest;
    std::atomic<bool> m_running{false};
    std::thread m_worker;
    std::atomic<int> m_interval{10};
    [[maybe_unused]] uint64_t m_nextSubscriptionId = 1;
};

}  // namespace vetra::modules
