#pragma once

#include <cstddef>
#include <cstdint>

#include "transport/command_header.h"
#include "vetra/matrix_text_flags.h"

// Bodies of the LED commands as they travel after the command header:
// packed, little-endian, ids are name ids of zones, groups and assets.
namespace vetra::internal::Command::LED {

enum class MatrixTextScrollDirection : uint8_t { LEFT = 0, RIGHT = 1 };

// Tens digit: size (1 = 9 pt, 2 = 12, 3 = 18, 4 = 24); units digit: face.
enum class MatrixTextFont : uint8_t {
    BUILTIN = 0,
    TINY_3X3 = 1,
    PICOPIXEL = 2,
    TOM_THUMB = 3,
    ORG_01 = 4,
    FREE_MONO_9 = 10,
    FREE_MONO_BOLD_9 = 11,
    FREE_SANS_9 = 12,
    FREE_SANS_BOLD_9 = 13,
    FREE_SERIF_9 = 14,
    FREE_SERIF_BOLD_9 = 15,
    FREE_MONO_12 = 20,
    FREE_MONO_BOLD_12 = 21,
    FREE_SANS_12 = 22,
    FREE_SANS_BOLD_12 = 23,
    FREE_SERIF_12 = 24,
    FREE_SERIF_BOLD_12 = 25,
    FREE_MONO_18 = 30,
    FREE_MONO_BOLD_18 = 31,
    FREE_SANS_18 = 32,
    FREE_SANS_BOLD_18 = 33,
    FREE_SERIF_18 = 34,
    FREE_SERIF_BOLD_18 = 35,
    FREE_MONO_24 = 40,
    FREE_MONO_BOLD_24 = 41,
    FREE_SANS_24 = 42,
    FREE_SANS_BOLD_24 = 43,
    FREE_SERIF_24 = 44,
    FREE_SERIF_BOLD_24 = 45,
};

enum class MatrixTextAlign : uint8_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

// Bits of the flags byte of the animation and bitmap bodies; the other bits
// are always 0.
inline constexpr uint8_t kAnimationFlagReversed = 0x01;
inline constexpr uint8_t kAnimationFlagOneShot = 0x02;
inline constexpr uint8_t kBitmapFlagSetColor = 0x01;
inline constexpr uint8_t kBitmapFlagOneShot = 0x02;

inline constexpr uint8_t animationFlags(bool reversed, bool oneShot) {
    return static_cast<uint8_t>((reversed ? kAnimationFlagReversed : 0) |
                                (oneShot ? kAnimationFlagOneShot : 0));
}

inline constexpr uint8_t bitmapFlags(bool setColor, bool oneShot) {
    return static_cast<uint8_t>((setColor ? kBitmapFlagSetColor : 0) |
                                (oneShot ? kBitmapFlagOneShot : 0));
}
inline constexpr uint8_t kDirectBufferFlagDelta = 0x80;

// Text field of the matrix-text body; the builders copy at most one less
// character so that a terminator always fits.
inline constexpr std::size_t kMatrixTextFieldSize = 24;

#pragma pack(push, 1)
struct AnimationColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

struct SetAnimationData {
    uint16_t zoneId;
    uint16_t animationId;
    uint16_t delay;  // ms
    AnimationColor color;
    uint8_t flags;  // kAnimationFlag*
};

struct SetAnimationGroupData {
    uint16_t groupId;
    uint16_t animationId;
    uint16_t delay;  // ms
    AnimationColor color;
    uint8_t flags;  // kAnimationFlag*
};

// Also the body of SetColorGroup, with a group id in zoneId.
struct SetColorData {
    uint16_t zoneId;
    AnimationColor color;
};

struct SetAnimationSequenceData {
    uint16_t zoneId;
    uint16_t sequenceId;
};

struct SetAnimationSequenceGroupData {
    uint16_t groupId;
    uint16_t sequenceId;
};

struct SetBitmapData {
    uint16_t zoneId;
    uint16_t bitmapId;
    AnimationColor color;
    uint8_t flags;  // kBitmapFlag*
};

struct SetBitmapGroupData {
    uint16_t groupId;
    uint16_t bitmapId;
    AnimationColor color;
    uint8_t flags;  // kBitmapFlag*
};

struct SetMatrixTextData {
    uint16_t zoneId;
    uint8_t oneShot;  // 0 or 1
    AnimationColor color;
    MatrixTextScrollDirection dir;
    char text[kMatrixTextFieldSize];  // NUL-terminated when shorter than the field
    uint8_t length;                   // characters in text
    uint16_t delay;                   // ms
    AnimationColor bgColor;
    MatrixTextFont font;
    MatrixTextAlign align;
    vetra_matrix_text_flags flags;
    int8_t yOffset;
};

struct SetMatrixTextGroupData {
    uint16_t groupId;
    uint8_t oneShot;  // 0 or 1
    AnimationColor color;
    MatrixTextScrollDirection dir;
    char text[kMatrixTextFieldSize];
    uint8_t length;
    uint16_t delay;
    AnimationColor bgColor;
    MatrixTextFont font;
    MatrixTextAlign align;
    vetra_matrix_text_flags flags;
    int8_t yOffset;
};

// Followed on the wire by `length` frame bytes.
struct SetDirectBufferData {
    uint16_t zoneId;
    uint16_t length;
    uint8_t flags;  // kDirectBufferFlagDelta
};

union LEDCommandData {
    SetAnimationData setAnimation;
    SetAnimationGroupData setAnimationGroup;
    SetColorData setColor;
    SetAnimationSequenceData setAnimationSequence;
    SetAnimationSequenceGroupData setAnimationSequenceGroup;
    SetBitmapData setBitmap;
    SetBitmapGroupData setBitmapGroup;
    SetMatrixTextData setMatrixText;
    SetMatrixTextGroupData setMatrixTextGroup;
    SetDirectBufferData setDirectBuffer;
};

// What the command front-ends fill; the device core sends the header
// {LED, type} and the first bodyWireLength(type) bytes of data.
struct LEDCommand {
    LEDCommandType type;
    LEDCommandData data;
};
#pragma pack(pop)

static_assert(sizeof(vetra_matrix_text_flags) == 1, "matrix text flags are one byte");
static_assert(sizeof(AnimationColor) == 3);
static_assert(sizeof(SetAnimationData) == 10);
static_assert(sizeof(SetAnimationGroupData) == 10);
static_assert(sizeof(SetColorData) == 5);
static_assert(sizeof(SetAnimationSequenceData) == 4);
static_assert(sizeof(SetAnimationSequenceGroupData) == 4);
static_assert(sizeof(SetBitmapData) == 8);
static_assert(sizeof(SetBitmapGroupData) == 8);
static_assert(sizeof(SetMatrixTextData) == 41);
static_assert(sizeof(SetMatrixTextGroupData) == 41);
static_assert(sizeof(SetDirectBufferData) == 5);
static_assert(sizeof(LEDCommandData) == 41);
static_assert(sizeof(LEDCommand) == 42);
static_assert(offsetof(SetMatrixTextData, text) == 7);
static_assert(offsetof(SetMatrixTextData, length) == 31);
static_assert(offsetof(SetMatrixTextData, flags) == 39);
static_assert(offsetof(SetMatrixTextData, yOffset) == 40);

// Body bytes that follow the command header for each LED command type (for
// SetDirectBuffer, the frame bytes come on top); 0 for an unknown type.
constexpr std::size_t bodyWireLength(LEDCommandType type) {
    switch (type) {
        case LEDCommandType::SetAnimation:
        case LEDCommandType::SetAnimationGroup:
            return sizeof(SetAnimationData);
        case LEDCommandType::SetColor:
        case LEDCommandType::SetColorGroup:
            return sizeof(SetColorData);
        case LEDCommandType::SetAnimationSequence:
        case LEDCommandType::SetAnimationSequenceGroup:
            return sizeof(SetAnimationSequenceData);
        case LEDCommandType::SetBitmap:
        case LEDCommandType::SetBitmapGroup:
            return sizeof(SetBitmapData);
        case LEDCommandType::SetMatrixText:
        case LEDCommandType::SetMatrixTextGroup:
            return sizeof(SetMatrixTextData);
        case LEDCommandType::SetDirectBuffer:
            return sizeof(SetDirectBufferData);
    }
    return 0;
}

}  // namespace vetra::internal::Command::LED
