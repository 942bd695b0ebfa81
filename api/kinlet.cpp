#include "vetra/kinlet.hpp"

#include "api/owned_device_handle.h"

namespace vetra::device {

Kinlet::Kinlet()
    : m_ownHandle(detail::createHandleOrThrow(&vetra_CreateKinletAlloc)), m_ownsHandle(true) {
    SetCBasePtr(m_ownHandle);
}

Kinlet::~Kinlet() {
    // The handle goes first (disconnecting the device and stopping its
    // reader), so the base has nothing left to unregister.
    if (m_ownsHandle) {
        vetra_DestroyKinletAlloc(m_ownHandle);
    }
    m_ownHandle = nullptr;
    m_ownsHandle = false;
    SetCBasePtr(nullptr);
}

Kinlet& Kinlet::SetAutoPollEvents(bool enable) {
    BaseKinletVariant::SetAutoPollEvents(enable);
    return *this;
}

void Kinlet::RestartDevice(unsigned delayMs) {
    if (GetCBasePtr() != nullptr) {
        vetra_RestartDevice(GetCBasePtr(), delayMs);
    }
}

}  // namespace vetra::device
