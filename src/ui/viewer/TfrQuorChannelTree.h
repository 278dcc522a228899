#pragma once
// The devices and channels of the connected database as a tree: one root per device, its
// channels below it, and for an online channel with a record twin a join node holding both.
// The frame loads nothing itself: the kernel hands it the channel list, and the frame asks
// the kernel for a reload. The refresh button blinks while the database's channel list
// differs from the one shown.
#include <QWidget>
#include <functional>

class QComboBox;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TQuorChannelInfo;
class TQuorChannelInfoList;

enum TChanTreeNodeType { ntDev = 0, ntJoin = 1, ntChan = 2 };
enum TNodeCheckState { StateUnchecked = 0, StateChecked = 1, StateBoth = 2 };

// Item data roles of the tree's nodes.
enum TChanTreeRole {
    ChannelRole = Qt::UserRole + 1,  // TQuorChannelInfo* (not owned)
    ImageIndexRole,                  // node picture 1..22
    StateIndexRole,                  // check-state picture 0..7
};

class TfrQuorChannelTree : public QWidget {
    Q_OBJECT
public:
    explicit TfrQuorChannelTree(QWidget *AParent = nullptr);
    ~TfrQuorChannelTree() override;

    // Picture of a channel or join node by data type: AKind 0 join, 1 online, 2 record;
    // -1 for a data type outside the sixteen.
    static int ChannelPictureIndex(int ADataType, int AKind);

    virtual void HandleLoadChannels(TQuorChannelInfoList *AList);
    virtual void SetControlsEnabled(bool AEnabled);
    void HandleChannelListChecked(bool ASame);

    bool IsCurrent() const;
    TQuorChannelInfo *GetCurrentChannel() const;
    TChanTreeNodeType GetCurrentType() const;
    TChanTreeNodeType GetNodeType(const QTreeWidgetItem *ANode) const;
    void SetNodeState(QTreeWidgetItem *ANode, TNodeCheckState AState, bool APartSelected);
    bool IsNodeChecked(const QTreeWidgetItem *ANode) const;
    void GoToLastCurrent();
    static TQuorChannelInfo *NodeChannel(const QTreeWidgetItem *ANode);
    static int NodeLevel(const QTreeWidgetItem *ANode);

    std::function<void(QObject *)> OnReloadChannels;
    std::function<void(QObject *)> OnCurrentChanged;
    std::function<void(int AOrder)> OnOrderChanged;

    TQuorChannelInfoList *ChanList = nullptr;
    TChanTreeNodeType LastCurrentType = ntDev;
    int LastCurrentSerial = -1;
    int LastCurrentChanId = -1;
    int GlyphIndex = 0;

    QWidget *pTools = nullptr;
    QToolButton *sbRefresh = nullptr;
    QToolButton *sbExpand = nullptr;
    QToolButton *sbCollapse = nullptr;
    QComboBox *cbTreeOrder = nullptr;
    QTreeWidget *tvChannels = nullptr;
    QTimer *tmrRefreshHighlight = nullptr;

public Q_SLOTS:
    void sbRefreshClick();
    void sbExpandClick();
    void sbCollapseClick();
    void cbTreeOrderClick();
    void tmrRefreshHighlightTimer();

protected:
    void StartHighlight();
    void StopHighlight();
    void tvChannelsChange();
    QTreeWidgetItem *AddNode(QTreeWidgetItem *AParent, const QString &ACaption, TQuorChannelInfo *AChannel,
                             int AImageIndex);
    void SetStateIndex(QTreeWidgetItem *ANode, int AIndex);
};
