#pragma once
// The parameters of the embedded database: the folder and the database file in it, chosen with
// file dialogs. A new database file can be created here in every mode: it is the user's own
// file, not a server's database.
#include "ui/settings/uQuorUiSettingsBase.h"

class QLabel;
class QLineEdit;
class QToolButton;
class TQuorDropDownCombo;

class TfrQuorSettingsSQLite : public TfrQuorSettingsBase {
    Q_OBJECT
public:
    TfrQuorSettingsSQLite(TQuorDMBase *ADM, QWidget *AParent = nullptr);

    void GetConnParams(TConnParams &AParams) override;
    void SetConnParams(const TConnParams &AParams) override;
    bool ConnectionTest(const TConnParams &AParams, QString &AMsg) override;
    // The file's name without its suffix must be a plain name ("plant_1.sqlite").
    QString DbObjectName(const TConnParams &AParams) const override;
    bool CreateAvailable(TConnSettingsMode) const override { return true; }

    QLabel *lFolder = nullptr;
    QLabel *lDatabase = nullptr;
    QLineEdit *eFolder = nullptr;
    QToolButton *sbFolder = nullptr;
    TQuorDropDownCombo *cbDatabase = nullptr;
    QToolButton *sbDatabaseFile = nullptr;

public Q_SLOTS:
    void sbFolderClick();
    void sbDatabaseFileClick();
};
