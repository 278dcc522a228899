#pragma once
// The channel tree as the place where the user chooses channels: a click or the space key
// toggles a device, a join or a channel; the choice goes straight into the Selected and
// JoinSelected flags of the kernel's channel list, at most 100 selections.
#include "ui/viewer/TfrQuorChannelTree.h"

class QPoint;

class TfrQuorChannelTreeSelector : public TfrQuorChannelTree {
    Q_OBJECT
public:
    explicit TfrQuorChannelTreeSelector(QWidget *AParent = nullptr);

    void ChangeChannelState(QTreeWidgetItem *ANode);
    void EvalDeviceCheckState(QTreeWidgetItem *ADeviceNode);
    void HandleLoadChannels(TQuorChannelInfoList *AList) override;
    void SetControlsEnabled(bool AEnabled) override;
    void SetTreeOrder(int AOrder);
    // Rectangle of a node's check-state picture in the tree's viewport.
    QRect StateRect(const QTreeWidgetItem *ANode) const;

    std::function<void(QObject *)> OnBeforeStateChange;
    std::function<void(QObject *)> OnSelectionChanged;
    // Opens the device information window for a device's first channel at a screen
    // position (the default shows it modally); tests replace it.
    std::function<void(TQuorChannelInfo *, const QPoint &)> OnShowDeviceInfo;

    QToolButton *sbCheckAll = nullptr;
    QToolButton *sbUncheckAll = nullptr;

public Q_SLOTS:
    void sbCheckAllClick();
    void sbUncheckAllClick();

protected:
    virtual void DoStateChanged();
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool JoinPartSelected(const QTreeWidgetItem *AJoinNode) const;
    void SetFromFlags(QTreeWidgetItem *ANode);
    void ShowLimitWarning();
    void ChangeDeviceState(QTreeWidgetItem *ADevice, bool ANewState);
};
