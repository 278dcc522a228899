/*
 * Tells which socket of the process a new driver connection uses, by comparing the process's open
 * sockets from before and after connecting. TBefore records the inodes first, the connection is
 * made, and Find then lists the sockets again and accepts a new one only if it is the single
 * candidate. g_claimed holds the inodes of links not yet forgotten, so that two links do not take
 * the same socket, and g_claimLock guards it. ShutDown acts only while the descriptor still has
 * the inode found.
 */
#include "db/mssql/QuorOdbcLink.h"

#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace quorodbc {

namespace {

// The sockets found by the connections that are open now.
std::mutex g_claimLock;
std::set<ino_t> g_claimed;

struct TSocketFd {
    int fd = -1;
    ino_t inode = 0;
};

std::vector<TSocketFd> openSockets()
{
    std::vector<TSocketFd> out;
    DIR *d = opendir("/proc/self/fd");
    if (!d)
        return out;
    // The listing contains the descriptor that opendir took for reading it, which closedir ends,
    // so it is left out.
    const int own = dirfd(d);
    while (const dirent *e = readdir(d)) {
        char *end = nullptr;
        const long fd = std::strtol(e->d_name, &end, 10);
        if (end == e->d_name || *end != '\0' || fd == own)
            continue;
        struct stat st {};
        if (fstat(int(fd), &st) == 0 && S_ISSOCK(st.st_mode))
            out.push_back({int(fd), st.st_ino});
    }
    closedir(d);
    return out;
}

// A failed query gives -1: Find then takes the socket as not listening when it collects ports, but
// rejects it as a candidate.
int intOption(int fd, int option)
{
    int v = -1;
    socklen_t len = sizeof v;
    return getsockopt(fd, SOL_SOCKET, option, &v, &len) == 0 ? v : -1;
}

// The port of an address of the IP families; -1 for any other.
int portOf(const sockaddr_storage &a)
{
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in &>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 &>(a).sin6_port);
    return -1;
}

int localPort(int fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 ? portOf(a) : -1;
}

bool connectedToPeer(int fd)
{
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    return getpeername(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0 && portOf(a) >= 0;
}

} // namespace

TOdbcLink::TBefore::TBefore()
{
    for (const TSocketFd &s : openSockets())
        m_inodes.insert(s.inode);
}

TOdbcLink::~TOdbcLink() { Forget(); }

bool TOdbcLink::Find(const TBefore &ABefore)
{
    // Forget takes g_claimLock itself and the mutex is not recursive, so this has to come before
    // the lock below.
    Forget();
    const std::vector<TSocketFd> all = openSockets();
    std::set<int> listening;
    for (const TSocketFd &s : all)
        if (intOption(s.fd, SO_ACCEPTCONN) == 1)
            listening.insert(localPort(s.fd));
    std::lock_guard<std::mutex> l(g_claimLock);
    std::vector<TSocketFd> found;
    for (const TSocketFd &s : all) {
        if (ABefore.m_inodes.count(s.inode) || g_claimed.count(s.inode))
            continue;
        if (intOption(s.fd, SO_TYPE) != SOCK_STREAM || intOption(s.fd, SO_ACCEPTCONN) != 0)
            continue;
        // A connection accepted by a server of this process has that server's port.
        if (!connectedToPeer(s.fd) || listening.count(localPort(s.fd)))
            continue;
        found.push_back(s);
    }
    if (found.size() != 1)
        return false;
    m_fd = found.front().fd;
    m_inode = found.front().inode;
    g_claimed.insert(m_inode);
    return true;
}

void TOdbcLink::ShutDown() const
{
    if (m_fd < 0)
        return;
    struct stat st {};
    // The system reuses a descriptor's number once it is closed, so the inode has to match too.
    if (fstat(m_fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_ino == m_inode)
        shutdown(m_fd, SHUT_RDWR);
}

void TOdbcLink::Forget()
{
    if (m_fd < 0)
        return;
    std::lock_guard<std::mutex> l(g_claimLock);
    g_claimed.erase(m_inode);
    m_fd = -1;
    m_inode = 0;
}

} // namespace quorodbc
