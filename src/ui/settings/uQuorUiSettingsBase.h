#pragma once
// A parameter frame of the connection settings dialog: the parameters of one database server
// type, the tests that tell whether a database can be used (for viewing, for inserting, or
// created), and the creation of a database. The frame reaches the server only through its
// data module.
#include "model/QuorTypes.h"
#include "ui/RunWithProgress.h"

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TQuorDMBase;

enum TConnSettingsMode : quint8 { csmView = 0, csmInsert = 1, csmCreator = 2 };

class TfrQuorSettingsBase : public QWidget {
    Q_OBJECT
public:
    TfrQuorSettingsBase(TQuorDMBase *ADM, QWidget *AParent = nullptr);
    ~TfrQuorSettingsBase() override;

    virtual void GetConnParams(TConnParams &AParams);
    virtual void SetConnParams(const TConnParams &AParams);
    virtual bool ConnectionTest(const TConnParams &AParams, QString &AMsg) = 0;
    // The part of the parameters that must be a plain database object name before anything
    // is created.
    virtual QString DbObjectName(const TConnParams &AParams) const { return AParams.Database; }
    // Whether "Create database" is offered in a mode.
    virtual bool CreateAvailable(TConnSettingsMode AMode) const { return AMode == csmCreator; }
    void SetSettingsMode(TConnSettingsMode AMode);

    // The single tests: true, or false with the message to show.
    bool ServerTypeTest(QString &AMsg) const;
    bool DbNameTest(const TConnParams &AParams, QString &AMsg) const;
    bool DbAccessibilityTest(const TConnParams &AParams, bool AForInserting, QString &AMsg);
    bool VerifyDbIsQuor(const TConnParams &AParams, QString &AMsg);
    bool EmptyDbTest(const TConnParams &AParams, QString &AMsg);
    // The chains of the modes; the message is the one to show (a success text too).
    bool ViewerTest(QString &AMsg);
    bool InserterTest(QString &AMsg);
    bool CreatorTest(QString &AMsg);
    // The whole creation; the message is the one to show (empty: nothing to show).
    void CreateDatabase(QString &AMsg);

    // The "processing in progress..." panel over the whole frame, with the wait cursor.
    void ShowProgressPanel();
    void HideProgressPanel();

    TQuorDMBase *DM = nullptr;  // not owned; null when the server type has no module
    TConnParams StoredParams;
    TConnParams CreateParams;
    QLabel *ProgressPanel = nullptr;
    TConnSettingsMode SettingsMode = csmView;
    std::function<void(QObject *)> OnChange;
    // Runs the creation of the database objects under the progress dialog; tests replace it.
    std::function<bool(const QString &ACaption, const TDoProc &ADoProc)> RunProgress;

    QWidget *pEdits = nullptr;  // the derived frame's controls
    QPushButton *bTest = nullptr;
    QPushButton *bCreateDB = nullptr;

public Q_SLOTS:
    void bTestClick();
    void bCreateDBClick();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;
    void showInfo(const QString &AMsg);
    bool CreatorChecks(const TConnParams &AParams, QString &AMsg);
};

// Shows the progress panel of a frame for its lifetime.
class TQuorSettingsBusy {
public:
    explicit TQuorSettingsBusy(TfrQuorSettingsBase *AFrame) : m_frame(AFrame)
    {
        if (m_frame)
            m_frame->ShowProgressPanel();
    }
    ~TQuorSettingsBusy()
    {
        if (m_frame)
            m_frame->HideProgressPanel();
    }
    TQuorSettingsBusy(const TQuorSettingsBusy &) = delete;
    TQuorSettingsBusy &operator=(const TQuorSettingsBusy &) = delete;

private:
    TfrQuorSettingsBase *m_frame;
};
