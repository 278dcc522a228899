#pragma once
// One named connection to a SQLite measurement file, opened in the calling thread and removed
// with the object (Qt connections belong to the thread that opened them). A worker thread makes
// its own with Clone, inside the thread.
#include <QSqlDatabase>
#include <QString>

struct sqlite3;

class TQuorSqliteConn {
public:
    TQuorSqliteConn() = default;
    ~TQuorSqliteConn();
    TQuorSqliteConn(const TQuorSqliteConn &) = delete;
    TQuorSqliteConn &operator=(const TQuorSqliteConn &) = delete;

    // Opens the file; readOnly opens it with SQLite's read-only flag. Returns false with
    // LastError set when the file cannot be opened or is not a database.
    // AOpenBusyMs: how long the schema read that checks the file waits for a lock another
    // program holds (LastErrorBusy tells when that was why it failed).
    bool Open(const QString &fileName, bool readOnly, int AOpenBusyMs = DefaultBusyTimeoutMs);
    // Opens a connection of the same file and mode as another (open) one, for this thread.
    bool Clone(const QSqlDatabase &other);
    void Close();

    bool IsOpen() const { return m_db.isValid() && m_db.isOpen(); }
    bool IsReadOnly() const { return m_readOnly; }
    QString FileName() const { return m_file; }
    QSqlDatabase &Db() { return m_db; }
    const QSqlDatabase &Db() const { return m_db; }
    QString LastError() const { return m_error; }
    bool LastErrorBusy() const { return m_errorBusy; }

    // The native handle (for sqlite3_interrupt from another thread); null when not open.
    sqlite3 *Handle() const;
    static sqlite3 *HandleOf(const QSqlDatabase &db);
    // Stops the statement running on db; safe to call from any thread.
    static void Interrupt(const QSqlDatabase &db);

    // How long a statement waits for a lock another connection holds, unless told otherwise.
    static constexpr int DefaultBusyTimeoutMs = 5000;
    // A shorter wait for the statements run while it lives (a read the window waits for).
    class TBusyWait {
    public:
        TBusyWait(const TQuorSqliteConn &AConn, int AMs);
        ~TBusyWait();
        TBusyWait(const TBusyWait &) = delete;
        TBusyWait &operator=(const TBusyWait &) = delete;

    private:
        sqlite3 *m_handle;
    };

private:
    bool finishOpen();
    void releaseSidecars();

    bool m_counted = false;  // counted among this process's connections of m_file

    QSqlDatabase m_db;
    QString m_name;
    QString m_file;
    QString m_error;
    bool m_errorBusy = false;
    bool m_readOnly = false;
    int m_openBusyMs = DefaultBusyTimeoutMs;
};
