#include "graph/print/GraphLookKeeper.h"

#include "graph/store/TGraphPropSaveManager.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

Q_LOGGING_CATEGORY(lcGraphPrint, "quor.graph.print")

TGraphLookKeeper::TGraphLookKeeper() = default;
TGraphLookKeeper::~TGraphLookKeeper() = default;

bool TGraphLookKeeper::Save(const TChartModel &AChart, int AKind, double ADisplayWidth)
{
    m_file.clear();
    // A folder only this user can enter, with a name nobody else can know in advance: nothing
    // planted in the shared temporary folder is written or removed.
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        qCWarning(lcGraphPrint, "No temporary folder for the chart look: %s", qUtf8Printable(m_dir->errorString()));
        m_dir.reset();
        return false;
    }
    const QString file = m_dir->filePath(QStringLiteral("temp.ini"));
    TGraphPropSaveManager store;
    store.FileName = file;
    store.Kind = AKind;
    // The file is new, so the document starts empty: no section of an earlier printout can
    // come back with the restore.
    if (store.OpenStore() != 0)
        return false;
    store.SaveChartLook(AChart, true, ADisplayWidth);
    const bool saved = store.Save();
    store.CloseStore();
    if (saved)
        m_file = file;
    return saved;
}

bool TGraphLookKeeper::Restore(TChartModel &AChart, int AKind, double &ADisplayWidth) const
{
    if (m_file.isEmpty() || !QFile::exists(m_file))
        return false;
    TGraphPropSaveManager store;
    store.FileName = m_file;
    store.Kind = AKind;
    if (store.OpenStore() != 0)
        return false;
    store.LoadChartLook(AChart, ADisplayWidth, false);
    store.CloseStore();
    return true;
}
