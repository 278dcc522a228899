#pragma once
// The server-type list and the parameter frame of the chosen type. The entered parameters
// follow a change of type; OK applies them to the database kernel, connects, and stores them
// as the program's connection (the password only in the password store).
#include "ui/settings/uQuorUiSettingsBase.h"

#include <array>

class AppRegIni;
class QComboBox;
class QLabel;
class QStackedWidget;
class TQuorDBKernel;

class TfrQuorSettings : public QWidget {
    Q_OBJECT
public:
    // Entries of the server-type list by module kind of the database kernel.
    static constexpr int TypeCount = 4; // none, SQL Server, (second server type), SQLite

    // AStore: the program's settings store when null.
    TfrQuorSettings(TQuorDBKernel *AKernel, AppRegIni *AStore, QWidget *AParent = nullptr);

    void InitFrames();
    void cbServerTypeSelect();
    void ApplyAndConnect(bool AWarn, QWidget *AOwner);
    bool StoreConnParams(bool AOmitPassword);
    void ClearConnParams();
    void SetSettingsMode(TConnSettingsMode AMode);
    // 0 none, 1 SQL Server, 3 SQLite (the database kernel's module kinds).
    int GetServerType() const;
    void SetServerType(int AType);
    TfrQuorSettingsBase *GetEditsFr(int AIndex) const;
    void SetEditsFr(int AIndex, TfrQuorSettingsBase *AFrame);

    TQuorDBKernel *DBKernel = nullptr;
    AppRegIni *Store = nullptr;
    std::array<TfrQuorSettingsBase *, TypeCount> EditFrames{};
    TConnParams ParamsBuffer;
    std::function<void(QObject *)> OnChange;
    // After another type's parameters are shown (their room may differ from the last ones').
    std::function<void()> OnTypeShown;
    TConnSettingsMode SettingsMode = csmView;

    QLabel *lServerType = nullptr;
    QComboBox *cbServerType = nullptr;
    QStackedWidget *pEdits = nullptr;
    QLabel *lChooseType = nullptr;

private:
    TfrQuorSettingsBase *Shown() const;
    int m_shownType = 0;
};
