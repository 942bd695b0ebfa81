#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "vetra/vetra_export.h"

namespace vetra {

// A command collected in a fluent chain and sent once by execute().
class VETRA_API IVetraBuilder {
  public:
    virtual ~IVetraBuilder() = default;

    // Sends the command once; later calls do nothing.
    virtual void execute() = 0;
    virtual bool isExecuted() const = 0;
    virtual void markExecuted() = 0;

  protected:
    IVetraBuilder() = default;
    IVetraBuilder(const IVetraBuilder&) = default;
    IVetraBuilder& operator=(const IVetraBuilder&) = default;
};

// The target of a device builder, T, which derives from it: one zone or one
// group, never both, and whether the builder has been executed. After that,
// every setter throws std::runtime_error "Builder has already been executed".
// A zone or group name holding a NUL character is refused with
// std::invalid_argument.
//
// Copies keep the target and the executed flag. A moved-from builder keeps
// its executed flag but loses its target, so executing it throws instead of
// sending to a name it no longer holds.
template <typename T>
class VETRA_API BuilderBase : public IVetraBuilder {
  public:
    bool isExecuted() const override { return m_executed; }
    void markExecuted() override { m_executed = true; }

  protected:
    BuilderBase() = default;
    BuilderBase(const BuilderBase&) = default;
    BuilderBase& operator=(const BuilderBase&) = default;
    BuilderBase(BuilderBase&& other) noexcept
        : IVetraBuilder(other),
          m_zoneId(std::move(other.m_zoneId)),
          m_groupId(std::move(other.m_groupId)),
          m_executed(other.m_executed) {
        other.m_zoneId.reset();
        other.m_groupId.reset();
    }
    BuilderBase& operator=(BuilderBase&& other) noexcept {
        if (this != &other) {
            m_zoneId = std::move(other.m_zoneId);
            m_groupId = std::move(other.m_groupId);
            m_executed = other.m_executed;
            other.m_zoneId.reset();
            other.m_groupId.reset();
        }
        return *this;
    }
    ~BuilderBase() override = default;

    void ensureNotExecuted() const {
        if (m_executed) {
            throw std::runtime_error("Builder has already been executed");
        }
    }

    // Target the zone; a group set before is dropped. A name with a NUL in
    // it is refused with std::invalid_argument (the C side would cut it and
    // address another zone); the target stays as it was.
    T& setZone(std::string_view zone) {
        ensureNotExecuted();
        refuseNul(zone, "Zone name must not contain a NUL character");
        m_zoneId = std::string(zone);
        m_groupId.reset();
        return static_cast<T&>(*this);
    }

    // Target the group; a zone set before is dropped. A name with a NUL is
    // refused as in setZone.
    T& setGroup(std::string_view group) {
        ensureNotExecuted();
        refuseNul(group, "Group name must not contain a NUL character");
        m_groupId = std::string(group);
        m_zoneId.reset();
        return static_cast<T&>(*this);
    }

    void validateTarget() const {
        if (!m_zoneId && !m_groupId) {
            throw std::runtime_error("Must call ForZone() or ForGroup() before executing");
        }
    }

    bool hasZone() const { return m_zoneId.has_value(); }
    const std::optional<std::string>& getZoneId() const { return m_zoneId; }
    const std::optional<std::string>& getGroupId() const { return m_groupId; }

  private:
    static void refuseNul(std::string_view name, const char* message) {
        if (name.find('\0') != std::string_view::npos) {
            throw std::invalid_argument(message);
        }
    }

    std::optional<std::string> m_zoneId;
    std::optional<std::string> m_groupId;
    bool m_executed = false;
};

}  // namespace vetra
