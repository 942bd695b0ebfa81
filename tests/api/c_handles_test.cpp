// Handles, the version, the model dispatch and the conversions of the C
// interface.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "api/c_interface_internal.h"
#include "device/kinlet_animate_core.h"
#include "device/kinlet_core.h"
#include "tests/api/device_handles.h"
#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {
namespace {

using vetra::test::Model;

// The version string and its three number parts must agree with each other.
TEST(CVersion, IsFourTwoZero) {
    EXPECT_STREQ(vetra_GetVersion(), "4.2.0");
    EXPECT_EQ(vetra_GetVersionMajor(), 4);
    EXPECT_EQ(vetra_GetVersionMinor(), 2);
    EXPECT_EQ(vetra_GetVersionPatch(), 0);
}

// Each create function, whether it fills a caller's struct or allocates one, refuses a null
// destination before doing anything else.
TEST(CHandles, CreateWithoutAPlaceForTheHandleIsInvalid) {
    EXPECT_EQ(vetra_CreateKinlet(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateKinletAnimate(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateKinletAlloc(nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(vetra_CreateKinletAnimateAlloc(nullptr), VETRA_ERR_INVALID_ARGUMENT);
}

// Create, look at what the handle holds, destroy with the matching function,
// destroy again.
struct LifeCase {
    // Printed by SCOPED_TRACE so a failure names the combination being tested.
    const char* name;
    // When true, the Alloc variant allocates the kl_base_t itself and writes its pointer out;
    // otherwise the caller's struct is filled in place.
    bool alloc;
    bool animate;
};

// All four combinations of allocation and model, each checked the same way.
const LifeCase kLifeCases[] = {
    {"Kinlet", false, false},
    {"KinletAnimate", false, true},
    {"Kinlet, allocated", true, false},
    {"KinletAnimate, allocated", true, true},
};

TEST(CHandles, CreateFillsTheHandleWithItsModelAndDestroyEmptiesIt) {
    for (const LifeCase& c : kLifeCases) {
        SCOPED_TRACE(c.name);
        kl_base_t own;
        // What the handle held before is not looked at.
        std::memset(&own, 0xA5, sizeof(own));
        // Points at the stack struct for the in-place functions; the allocated branch overwrites
        // it with null.
        kl_base_t* handle = &own;
        if (c.alloc) {
            // Cleared to null so the ASSERT_NE that follows proves the create function wrote a
            // pointer.
            handle = nullptr;
            ASSERT_EQ(c.animate ? vetra_CreateKinletAnimateAlloc(&handle)
                                : vetra_CreateKinletAlloc(&handle),
                      VETRA_OK);
            ASSERT_NE(handle, nullptr);
        } else {
            ASSERT_EQ(c.animate ? vetra_CreateKinletAnimate(handle) : vetra_CreateKinlet(handle),
                      VETRA_OK);
        }
        // Exactly one of the two casts may succeed: the internal object's dynamic type must match
        // the model that was created.
        ASSERT_NE(handle->internal, nullptr);
        EXPECT_EQ(dynamic_cast<KinletAnimateInternal*>(handle->internal) != nullptr, c.animate);
        EXPECT_EQ(dynamic_cast<KinletInternal*>(handle->internal) != nullptr, !c.animate);
        // The handle's ops must be the vtable of its own model, by address.
        EXPECT_EQ(handle->ops, c.animate ? &kKinletAnimateVtable : &kKinletVtable);
        // A fresh handle has opened no link, so it must report itself not connected.
        EXPECT_FALSE(vetra_IsConnected(handle));

        // An allocated handle is freed by its destroy function, so its fields are checked only in
        // the in-place branch.
        if (c.alloc) {
            c.animate ? vetra_DestroyKinletAnimateAlloc(handle) : vetra_DestroyKinletAlloc(handle);
        } else {
            c.animate ? vetra_DestroyKinletAnimate(handle) : vetra_DestroyKinlet(handle);
            EXPECT_EQ(handle->internal, nullptr);
            EXPECT_EQ(handle->ops, nullptr);
            vetra_DestroyKinlet(handle);  // an empty handle: nothing happens
            // A second destroy through the other model's function must also leave the emptied
            // handle alone.
            vetra_DestroyKinletAnimate(handle);
            EXPECT_EQ(handle->internal, nullptr);
        }
    }
}

// Destroy on null or on a zero-filled handle returns without touching anything, for every destroy
// function.
TEST(CHandles, DestroyIgnoresNullAndEmptyHandles) {
    vetra_DestroyKinlet(nullptr);
    vetra_DestroyKinletAnimate(nullptr);
    vetra_DestroyKinletAlloc(nullptr);
    vetra_DestroyKinletAnimateAlloc(nullptr);
    kl_base_t empty{};
    vetra_DestroyKinlet(&empty);
    vetra_DestroyKinletAnimate(&empty);
    EXPECT_EQ(empty.internal, nullptr);
    EXPECT_EQ(empty.ops, nullptr);
    // An allocated handle that is empty is still freed (the leak check of
    // the sanitizer build would see it otherwise).
    auto* allocated = static_cast<kl_base_t*>(std::calloc(1, sizeof(kl_base_t)));
    vetra_DestroyKinletAlloc(allocated);
}

// Either destroy function deletes a device of either model.
TEST(CHandles, EitherDestroyFunctionDeletesEitherModel) {
    using Destroy = void (*)(kl_base_t*);
    // Both in-place destroy functions are tried against both models: four pairings in all.
    const Destroy destroys[] = {vetra_DestroyKinlet, vetra_DestroyKinletAnimate};
    for (const Destroy destroy : destroys) {
        for (const Model model : {Model::Kinlet, Model::KinletAnimate}) {
            SCOPED_TRACE(vetra::test::modelName(model));
            // The test device's life counter: it must read 1 once the device exists and 0 after
            // destroy has deleted it.
            std::atomic<int> live{0};
            kl_base_t handle{};
            vetra::test::createTestHandle(&handle, model, nullptr, &live);
            ASSERT_EQ(live.load(), 1);
            // Which destroy function is used does not matter: each must delete the device it
            // finds, whatever its model, and clear both fields of the handle.
            destroy(&handle);
            EXPECT_EQ(live.load(), 0);
            EXPECT_EQ(handle.internal, nullptr);
            EXPECT_EQ(handle.ops, nullptr);
        }
    }
}

// Records which core type the generic command lambda was instantiated with, or Nothing if it never
// ran.
enum class Reached { Nothing, KinletCore, KinletAnimateCore };

TEST(CModelDispatch, RunsTheCommandOnTheCoreOfTheHandlesModel) {
    kl_base_t kinlet{};
    kl_base_t animate{};
    ASSERT_EQ(vetra_CreateKinlet(&kinlet), VETRA_OK);
    ASSERT_EQ(vetra_CreateKinletAnimate(&animate), VETRA_OK);
    kl_base_t empty{};
    vetra::test::ForeignDevice foreign;
    // A handle around a device that is neither model; dispatch must refuse it rather than treat it
    // as one of the two.
    kl_base_t foreignHandle{&foreign, nullptr};

    struct Case {
        const char* name;
        kl_base_t* handle;
        vetra_error expected;
        Reached reached;
    };
    const Case cases[] = {
        {"Kinlet", &kinlet, VETRA_ERR_TIMEOUT, Reached::KinletCore},
        {"KinletAnimate", &animate, VETRA_ERR_TIMEOUT, Reached::KinletAnimateCore},
        {"null handle", nullptr, VETRA_ERR_INVALID_ARGUMENT, Reached::Nothing},
        {"empty handle", &empty, VETRA_ERR_INVALID_ARGUMENT, Reached::Nothing},
        {"neither model", &foreignHandle, VETRA_ERR_NOT_SUPPORTED, Reached::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reached reached = Reached::Nothing;
        // The generic lambda is called with the core of the handle's model. A null or empty handle
        // gives VETRA_ERR_INVALID_ARGUMENT and a foreign device gives VETRA_ERR_NOT_SUPPORTED, and
        // in those cases the lambda never runs.
        const vetra_error result = dispatch_device_command(c.handle, [&](auto& core) {
            using Core = std::decay_t<decltype(core)>;
            // Any type other than KinletCore is taken to be the animate core, since those are the
            // only two cores dispatch can pass.
            reached = std::is_same_v<Core, vetra::internal::KinletCore>
                          ? Reached::KinletCore
                          : Reached::KinletAnimateCore;
            return VETRA_ERR_TIMEOUT;  // the command's own result is passed on
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(reached, c.reached);
    }
    // The two real handles were created in place, so they are destroyed with their matching
    // functions.
    vetra_DestroyKinlet(&kinlet);
    vetra_DestroyKinletAnimate(&animate);
}

TEST(CModelDispatch, IsConnectedIsFalseWithoutADevice) {
    kl_base_t empty{};
    // is_connected must answer false for a null handle or an empty one.
    EXPECT_FALSE(is_connected(nullptr));
    EXPECT_FALSE(is_connected(&empty));
}

// to_matrix_flags keeps only the low four bits of the flags byte: 0xA5 becomes 0x05 and 0xF0
// becomes 0.
TEST(CConversions, MatrixFlagsKeepOnlyTheLowFourBits) {
    struct Case {
        uint8_t in;
        uint8_t out;
    };
    const Case cases[] = {{0xFF, 0x0F}, {0x00, 0x00}, {0xF0, 0x00}, {0xA5, 0x05}, {0x0A, 0x0A}};
    for (const Case& c : cases) {
        vetra_matrix_text_flags flags;
        // The flags are set and read as one raw byte through memcpy, so the test needs no
        // knowledge of their fields.
        std::memcpy(&flags, &c.in, 1);
        const vetra_matrix_text_flags converted = to_matrix_flags(flags);
        uint8_t byte = 0;
        std::memcpy(&byte, &converted, 1);
        EXPECT_EQ(byte, c.out) << std::hex << int{c.in};
    }
}

TEST(CConversions, AnimationColorCopiesTheThreeBytes) {
    // Each channel is copied unchanged, including the end values 1 and 255.
    const auto color = to_anim_color({1, 128, 255});
    EXPECT_EQ(color.r, 1);
    EXPECT_EQ(color.g, 128);
    EXPECT_EQ(color.b, 255);
}

// The module-operations tables: argument checks, and each table takes only a
// handle of its own model.
TEST(CModuleOps, RefuseMissingArgumentsAndTheOtherModel) {
    kl_base_t kinlet{};
    ASSERT_EQ(vetra_CreateKinlet(&kinlet), VETRA_OK);
    kl_base_t empty{};
    const vetra_module_callback callback = [](const char*, const uint8_t*, size_t, void*) {};
    uint8_t buffer[8];
    // The Kinlet table belongs to this handle's model; the animate table is given the same handle
    // to show that it is turned away.
    const kl_module_ops& own = kKinletVtable;
    const kl_module_ops& other = kKinletAnimateVtable;

    // Each missing argument (null or empty handle, null name, null callback) is refused on its
    // own, with the other arguments valid.
    EXPECT_EQ(own.register_module(nullptr, "m", callback, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.register_module(&empty, "m", callback, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.register_module(&kinlet, nullptr, callback, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.register_module(&kinlet, "m", nullptr, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.unregister_module(&kinlet, nullptr), VETRA_ERR_INVALID_ARGUMENT);
    // A null buffer or a length of 0 is refused before the connection is checked.
    EXPECT_EQ(own.get_latest_data(&kinlet, "m", nullptr, 8), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.get_latest_data(&kinlet, "m", buffer, 0), VETRA_ERR_INVALID_ARGUMENT);
    // With valid arguments but no link, the refusal is VETRA_ERR_NOT_CONNECTED instead.
    EXPECT_EQ(own.get_latest_data(&kinlet, "m", buffer, sizeof(buffer)), VETRA_ERR_NOT_CONNECTED);
    EXPECT_EQ(own.set_module_polling_enabled(nullptr, true), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.poll_modules(&empty), VETRA_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(own.poll_modules(&kinlet), VETRA_OK);  // not connected: nothing to do

    // The animate table answers VETRA_ERR_NOT_SUPPORTED for a Kinlet handle on every operation,
    // even when all its arguments are valid.
    EXPECT_EQ(other.register_module(&kinlet, "m", callback, nullptr), VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(other.unregister_module(&kinlet, "m"), VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(other.get_latest_data(&kinlet, "m", buffer, sizeof(buffer)), VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(other.set_module_polling_enabled(&kinlet, false), VETRA_ERR_NOT_SUPPORTED);
    EXPECT_EQ(other.poll_modules(&kinlet), VETRA_ERR_NOT_SUPPORTED);

    // A name that is not registered is refused. Registering works without a connection, and a name
    // can be unregistered only once.
    EXPECT_EQ(own.unregister_module(&kinlet, "m"), VETRA_ERR_INVALID_ARGUMENT);  // never registered
    EXPECT_EQ(own.register_module(&kinlet, "m", callback, nullptr), VETRA_OK);
    EXPECT_EQ(own.unregister_module(&kinlet, "m"), VETRA_OK);
    EXPECT_EQ(own.unregister_module(&kinlet, "m"), VETRA_ERR_INVALID_ARGUMENT);
    vetra_DestroyKinlet(&kinlet);
}

}  // namespace
}  // namespace vetra_c_sdk::internal
