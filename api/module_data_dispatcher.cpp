/*
 * Stops a dispatcher bound to a device and C handle: clear the run flag, join the worker, and only
 * then drop subscriptions.
 */
#include "vetra/module_data_dispatcher.hpp"

namespace vetra::modules {

ModuleDataDispatcher::ModuleDataDispatcher(vetra::device::BaseKinletVariant& device,
                                           kl_base_t* handle)
    : m_device(device), m_handle(handle) {}

ModuleDataDispatcher::~ModuleDataDispatcher() {
    Stop();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_subscriptions.clear();
}

void ModuleDataDispatcher::Stop() {
    m_running.store(false);
    // A second Stop returns at once.
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

}  // namespace vetra::modules
