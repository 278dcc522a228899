#pragma once
// Caps the size of every file this process writes for the lifetime of the object, as a full disk
// would: a write past the cap fails with EFBIG (SIGXFSZ is ignored meanwhile) instead of ending
// the process. Works without any right: only the soft limit is lowered and restored.
#include <sys/resource.h>

#include <csignal>

namespace quortest {

class FileSizeCap {
public:
    explicit FileSizeCap(rlim_t ABytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = m_old;
        capped.rlim_cur = ABytes;
        m_ok = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    ~FileSizeCap() { Lift(); }
    FileSizeCap(const FileSizeCap &) = delete;
    FileSizeCap &operator=(const FileSizeCap &) = delete;

    bool Ok() const { return m_ok; }
    // Space is back: the limit as it was before.
    void Lift()
    {
        if (m_lifted)
            return;
        m_lifted = true;
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_ok = false;
    bool m_lifted = false;
};

} // namespace quortest
