#pragma once
// The TCP link under one driver connection, so that a statement whose cancel the server never
// answers can still be ended: the driver offers no way to give up waiting for the server's
// acknowledgement, but a link shut down under it makes its wait fail at once as a lost link.
//
// The driver does not tell its socket either. It is recognised as the one stream socket of
// the process that appeared while the connection was made, that is connected to a peer, and
// that neither listens nor was accepted by a listener of this process (a server in the same
// process, as in the tests) nor belongs to another connection already. When that is not one
// socket exactly, the link is not known and nothing is ever shut down.
#include <memory>
#include <set>
#include <sys/types.h>

namespace quorodbc {

class TOdbcLink {
public:
    // The sockets open before a connection is made.
    class TBefore {
    public:
        TBefore();

    private:
        std::set<ino_t> m_inodes;
        friend class TOdbcLink;
    };

    TOdbcLink() = default;
    ~TOdbcLink();
    TOdbcLink(const TOdbcLink &) = delete;
    TOdbcLink &operator=(const TOdbcLink &) = delete;

    // Finds the connection's socket among those that appeared since ABefore; false when it
    // cannot be told.
    bool Find(const TBefore &ABefore);
    bool Known() const { return m_fd >= 0; }
    // Shuts the link down in both directions (the socket stays open: the driver closes it).
    // Does nothing when the descriptor no longer holds the socket found.
    void ShutDown() const;
    // Forgets the socket (before the driver closes it, so a later shut-down reaches nothing).
    void Forget();

private:
    int m_fd = -1;
    ino_t m_inode = 0;
};

} // namespace quorodbc
