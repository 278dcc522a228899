// The connection file of "read_db_conn_pars_from_file".
#include "FuzzSupport.h"
#include "db/uQuorDBKernel.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    quorfuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The fixed name makes each input replace the one before.
    const QString path = quorfuzz::WriteInput(QStringLiteral("conn.ini"), data, size);
    TConnParams params;
    QString refusal;
    // A refused file is as good an outcome as an accepted one, so refusal goes unread.
    TQuorDBKernel::ReadConnParsFile(path, params, &refusal);
    return 0;
}
