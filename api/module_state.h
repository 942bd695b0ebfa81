#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "vetra/vetra.h"

namespace vetra_c_sdk::internal {

// One C module callback: the name the caller registered, the callback and
// its user pointer.
struct ModuleCallbackEntry {
    std::string module;
    vetra_module_callback callback = nullptr;
    void* user = nullptr;
};

// The C module callbacks of a device, in registration order, one entry per
// name. Any thread may change the list while another polls a copy of it.
class ModuleState {
  public:
    using CallbackPair = std::pair<vetra_module_callback, void*>;

    // One poll on the calling thread: the entries as they were when it began,
    // and its calls of their callbacks, which Withdraw can see and stop.
    class Poll {
      public:
        explicit Poll(ModuleState& state);
        ~Poll();
        Poll(const Poll&) = delete;
        Poll& operator=(const Poll&) = delete;

        const std::vector<ModuleCallbackEntry>& entries() const { return m_entries; }

        // Runs call, a call of the entry's callback, unless the entry's pair
        // was withdrawn since this poll began. The call counts as running
        // until it returns or throws.
        template <typename Call>
        void deliver(const ModuleCallbackEntry& entry, Call&& call) {
            if (!begin(CallbackPair(entry.callback, entry.user))) {
                return;
            }
            const End end{*this};
            call();
        }

      private:
        struct End {
            Poll& poll;
            ~End() { poll.end(); }
        };
        bool begin(const CallbackPair& pair);
        void end();

        friend class ModuleState;
        ModuleState& m_state;
        std::vector<ModuleCallbackEntry> m_entries;
        const std::thread::id m_thread = std::this_thread::get_id();
        // The pair whose callback runs now, if one does; guarded by the
        // state's mutex, as is m_withdrawn.
        CallbackPair m_running{nullptr, nullptr};
        std::vector<CallbackPair> m_withdrawn;
    };

    // Replaces the callback and user of the entry with this name, or appends
    // a new entry.
    void Register(const char* module, vetra_module_callback callback, void* user);
    // Removes every entry with this name; false when there was none. A poll
    // already running still calls the callback.
    bool Unregister(const char* module);
    // Removes every entry of the callback with this user. Polls already
    // running do not call it again, and once this returns it runs on no
    // other thread; it does not wait for a call on the calling thread (one
    // that withdraws its own callback), which is let finish.
    void Withdraw(vetra_module_callback callback, void* user);

  private:
    // Guards m_entries, m_polls and what each poll in it shares; held only to
    // search, change or copy them, and while Withdraw waits, never while a
    // callback runs.
    mutable std::mutex m_mutex;
    std::condition_variable m_callEnded;
    std::vector<ModuleCallbackEntry> m_entries;
    std::vector<Poll*> m_polls;  // those running, on any thread
};

}  // namespace vetra_c_sdk::internal
