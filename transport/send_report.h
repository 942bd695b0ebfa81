#pragma once

namespace vetra::internal {

// Tells one call, on the thread that makes it, whether a transmission it sent
// failed on the way to the port: it could not be built (no pool slot free) or
// the port's write threw. A transmission that the write callback took whole
// counts as sent, whatever the link does with it afterwards, and so does one
// that was not written for want of a connection. A call opens a report
// around its sends; the port listener notes each failure in the innermost
// report of the sending thread. A transmission queued to go out after a
// write in progress is written by another call and reported only in the
// log, if it fails.
class SendReport {
  public:
    SendReport() noexcept;
    ~SendReport();
    SendReport(const SendReport&) = delete;
    SendReport& operator=(const SendReport&) = delete;

    bool failed() const noexcept { return m_failed; }

    // Marks the innermost report open on this thread, if there is one.
    static void noteFailure() noexcept;

  private:
    bool m_failed = false;
    SendReport* const m_outer;
};

// Runs send, which sends on the calling thread and returns a result code
// whose zero value means success, and returns failedCode in place of success
// when one of the transmissions it sent failed.
template <typename Code, typename Send>
Code unlessSendFailed(Code failedCode, Send&& send) {
    const SendReport report;
    const auto result = static_cast<Code>(send());
    return result == Code{} && report.failed() ? failedCode : result;
}

}  // namespace vetra::internal
