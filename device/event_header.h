#pragma once

#include <cstddef>
#include <cstdint>

namespace vetra::internal::Eventing {

// Every value but the first is a single bit. The field can carry other bits;
// nothing rejects them.
enum class EventType : uint32_t {
    BeginInitialization = 0,
    FinishInitialization = 1,
    Enabled = 2,
    Disabled = 4,
    Connected = 8,
    Disconnected = 16,
    Error = 32,
    FatalError = 64,
    RegisteredEntity = 128,
    Custom = 256,
    PinInterrupt = 512,
    HeartBeat = 1024,
};
inline constexpr int kEventBitCount = 32;

enum class Status : int8_t { Unknown = -1, Booting = 0, Active = 1, Error = 2, Fatal = 3 };

enum class DisabledCause : uint8_t { NoHeartbeat = 0, Manual = 1, EStop = 2, Restart = 3 };

enum class ConnectionType : uint8_t { USB = 0, WebUSB = 1, I2C = 2, CAN = 3, UART = 4 };

enum class ErrorType : uint8_t {
    FileNotFound = 0,
    InvalidFile = 1,
    EntityNotFound = 2,
    DeviceMalfunction = 3,
    QueueFull = 4,
    LedStrip = 5,
    LedMatrix = 6,
    InvalidAnimationSequence = 7,
    InvalidChannel = 8,
    DuplicateID = 9,
    InvalidConfigUpload = 10,
    ModuleError = 11,
};

enum class FatalErrorType : uint8_t {
    InitError = 0,
    BadConfig = 1,
    StartTask = 2,
    CreateQueue = 3
};

// Capacity of the error message texts; a message of exactly this length
// carries no terminator, so readers must bound it.
inline constexpr std::size_t kErrorMessageSize = 16;
inline constexpr std::size_t kCustomDataSize = 16;

// Wire format of an Event payload, little-endian and packed.
#pragma pack(push, 1)
struct BeginInitInfo {
    uint8_t reserved;
};
struct FinishInitInfo {
    uint8_t reserved;
};
struct EnabledInfo {
    uint8_t reserved;
};
struct DisabledInfo {
    DisabledCause cause;
};
struct ConnectedInfo {
    ConnectionType type;
};
struct DisconnectedInfo {
    ConnectionType type;
};
struct ErrorInfo {
    ErrorType type;
    char message[kErrorMessageSize];
};
struct FatalErrorInfo {
    FatalErrorType type;
    char message[kErrorMessageSize];
};
struct RegisteredEntityInfo {
    uint16_t id;  // name id of the entity
};
struct CustomInfo {
    uint8_t type;
    uint8_t data[kCustomDataSize];
    uint8_t length;  // bytes of data in use
};
struct PinInterruptInfo {
    uint8_t pin;
    uint8_t unnamed[8];
};
struct HeartBeatInfo {
    Status status;
    uint8_t enabled;
    uint8_t connectedUSB;
    uint8_t canOK;
};

// Which member is meaningful follows from the event type; bytes beyond the
// active member are whatever the device sent.
union EventData {
    BeginInitInfo beginInit;
    FinishInitInfo finishInit;
    EnabledInfo enabled;
    DisabledInfo disabled;
    ConnectedInfo connected;
    DisconnectedInfo disconnected;
    ErrorInfo error;
    FatalErrorInfo fatalError;
    RegisteredEntityInfo registeredEntity;
    CustomInfo custom;
    PinInterruptInfo pinInterrupt;
    HeartBeatInfo heartBeat;
};

struct EventHeader {
    EventType type;
    EventData data;
};
#pragma pack(pop)

static_assert(sizeof(BeginInitInfo) == 1 && sizeof(FinishInitInfo) == 1 &&
              sizeof(EnabledInfo) == 1);
static_assert(sizeof(DisabledInfo) == 1 && sizeof(ConnectedInfo) == 1 &&
              sizeof(DisconnectedInfo) == 1);
static_assert(sizeof(ErrorInfo) == 17 && sizeof(FatalErrorInfo) == 17);
static_assert(sizeof(RegisteredEntityInfo) == 2);
static_assert(sizeof(CustomInfo) == 18);
static_assert(sizeof(PinInterruptInfo) == 9);
static_assert(sizeof(HeartBeatInfo) == 4);
static_assert(sizeof(EventData) == 18, "event data union is 18 bytes on the wire");
static_assert(sizeof(EventHeader) == 22, "event header is 22 bytes on the wire");

}  // namespace vetra::internal::Eventing
