#pragma once

#include <cstdint>

namespace vetra::internal::Command {

enum class CommandType : uint8_t {
    System = 0,
    LED = 1,
    Device = 2,  // no commands of this type exist
};

namespace LED {
enum class LEDCommandType : uint8_t {
    SetAnimation = 0,
    SetAnimationGroup = 1,
    SetColor = 2,
    SetColorGroup = 3,
    SetAnimationSequence = 4,
    SetAnimationSequenceGroup = 5,
    SetBitmap = 6,
    SetBitmapGroup = 7,
    SetMatrixText = 8,
    SetMatrixTextGroup = 9,
    SetDirectBuffer = 10,
};
}  // namespace LED

namespace System {
enum class SystemCommandType : uint8_t {
    ClearStatusFlag = 0,
    SetAssignedId = 1,
    RestartDevice = 2,
};
}  // namespace System

// The first two bytes of every command payload; the second byte is read by
// the type in the first.
#pragma pack(push, 1)
struct CommandHeader {
    CommandType type;
    union {
        LED::LEDCommandType ledType;
        System::SystemCommandType systemType;
    };
};
#pragma pack(pop)
static_assert(sizeof(CommandHeader) == 2, "command header is 2 bytes on the wire");

}  // namespace vetra::internal::Command
