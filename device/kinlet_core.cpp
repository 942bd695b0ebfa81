#include "device/kinlet_core.h"

namespace vetra::internal {

KinletCore::~KinletCore() {
    // Before the module side goes: no event may reach a half-destroyed core.
    ShutDown();
}

}  // namespace vetra::internal
