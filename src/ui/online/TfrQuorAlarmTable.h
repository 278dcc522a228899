#pragma once
// The alarm table: one row per channel the alarm evaluation knows, the state of each of its
// four flags, and the online monitor's own error and its confirmation.
#include <QAbstractTableModel>
#include <QWidget>

class QLabel;
class QTableView;
class TPanicFlg;
class TPanicsOfChanList;
class TQuorPanicEvaluator;

// Row 0 is the fixed header row; row r shows entry r - 1.
class TQuorPanicsModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex &AParent = {}) const override;
    int columnCount(const QModelIndex &AParent = {}) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    void SetPanics(const TPanicsOfChanList *APanics, int ARowCount);

private:
    const TPanicsOfChanList *m_panics = nullptr;
    int m_rows = 1;
};

class TfrQuorPanics : public QWidget {
public:
    explicit TfrQuorPanics(QWidget *AOwner = nullptr);

    void ShowPanics(TQuorPanicEvaluator *AEvaluator);
    // The text of one cell as the grid shows it.
    QString CellText(int ARow, int ACol) const;
    // "X / !", "X / _", "_ / !" or empty.
    static QString FlagText(const TPanicFlg &AFlag);

    const TPanicsOfChanList *Panics = nullptr; // the evaluator's list last shown; not owned

    QWidget *pTop = nullptr;
    QLabel *lOnlineMonitor = nullptr;
    QLabel *lError = nullptr;
    QLabel *lConfirmed = nullptr;
    QLabel *lMonitorError = nullptr;
    QLabel *lMonitorConfirmed = nullptr;
    QWidget *pBody = nullptr;
    QTableView *dgPanics = nullptr;

private:
    TQuorPanicsModel *m_model = nullptr;
};
