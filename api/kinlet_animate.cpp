/*
 * Owns one KinletAnimate C handle: construction creates it and gives it to the base; destruction
 * destroys it while owned, then clears the base's pointer.
 */
#include "vetra/kinlet_animate.hpp"

#include "api/owned_device_handle.h"

namespace vetra::device {

KinletAnimate::KinletAnimate()
    : m_ownHandle(detail::createHandleOrThrow(&vetra_CreateKinletAnimateAlloc)),
      m_ownsHandle(true) {
    SetCBasePtr(m_ownHandle);
}

KinletAnimate::~KinletAnimate() {
    // As for Kinlet: the handle goes before the base.
    if (m_ownsHandle) {
        vetra_DestroyKinletAnimateAlloc(m_ownHandle);
    }
    m_ownHandle = nullptr;
    m_ownsHandle = false;
    SetCBasePtr(nullptr);
}

// Only narrows the return type, so calls can chain on this class.
KinletAnimate& KinletAnimate::SetAutoPollEvents(bool enable) {
    BaseKinletVariant::SetAutoPollEvents(enable);
    return *this;
}

}  // namespace vetra::device
