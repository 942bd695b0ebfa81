#include "device/kinlet_animate_core.h"

namespace vetra::internal {

KinletAnimateCore::~KinletAnimateCore() {
    // Before the module side goes: no event may reach a half-destroyed core.
    ShutDown();
}

}  // namespace vetra::internal
