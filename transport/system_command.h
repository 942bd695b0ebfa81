/*
 * Fixes the packed byte layout of the system command bodies. A command is a type followed by a
 * union as large as its largest body, the 24-byte assigned id, and the assertions pin the sizes
 * the wire expects.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/command_header.h"

// Bodies of the system commands, packed, little-endian.
namespace vetra::internal::Command::System {

inline constexpr std::size_t kAssignedIdFieldSize = 24;

#pragma pack(push, 1)
struct ClearStatusFlagData {
    uint32_t mask;  // status bits to clear
};

struct SetAssignedIdData {
    char id[kAssignedIdFieldSize];  // NUL-terminated
};

struct RestartDeviceData {
    uint16_t delayMs;
};

union SystemCommandData {
    ClearStatusFlagData clearStatusFlag;
    SetAssignedIdData assignedId;
    RestartDeviceData restartDevice;
};

struct SystemCommand {
    SystemCommandType type;
    SystemCommandData data;
};
#pragma pack(pop)

static_assert(sizeof(ClearStatusFlagData) == 4);
static_assert(sizeof(SetAssignedIdData) == 24);
static_assert(sizeof(RestartDeviceData) == 2);
static_assert(sizeof(SystemCommandData) == 24);
// The 25-byte total holds only while SystemCommandType takes a single byte.
static_assert(sizeof(SystemCommand) == 25);

}  // namespace vetra::internal::Command::System
