// Start-up order: application object, language module and message-table check, instance
// marker, identity and folders, then the viewer itself.
#include "QuorStartup.h"
#include "ui/QuorWidgetsUiSeam.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QuorStartup::InitApplication();
    QuorWidgetsUiSeam seam;
    setUiSeam(&seam);

    QuorStartup::LoadChosenLanguage();
    if (!QuorStartup::CheckMessageTable())
        return 1; // before any window exists

    const auto instanceMarker = QuorStartup::CreateInstanceMarker();
    if (!QuorStartup::SetUpFolders())
        return 1;

    const int rc = QuorStartup::RunViewer(app);
    QuorStartup::Finish();
    setUiSeam(nullptr);
    return rc;
}
