#pragma once
// A named channel selection the user stores and later applies to the channel tree, with its
// text form "12, 15js, 7j" (plain id: the channel, "j": only its joined online/record pair,
// "js": both). The same text is kept in the settings store and in "*.chp" files.
#include "model/TQuorChannelInfo.h"

#include <QString>
#include <memory>

class TQuorChannelInfoList;

class TQuorChanPreset {
public:
    static constexpr int MaxNameLength = 50;
    static constexpr int MaxSelections = 100;

    // The entry for "no preset": the name is the message text "<None>", the selection empty.
    TQuorChanPreset();

    static std::unique_ptr<TQuorChanPreset> CreateFromStr(const QString &AName, const QString &AText);
    static std::unique_ptr<TQuorChanPreset> CreateFromChanList(const QString &AName,
                                                               const TQuorChannelInfoList *AChanList);

    const TSelChIdentArr &Idents() const { return m_idents; }
    const QString &PresetText() const { return m_presetText; }
    const QString &Name() const { return m_name; }

    // Sets the text and parses it into the selection (raises EQuorAppView on a bad entry,
    // leaving the preset empty).
    void SetPresetText(const QString &AText);
    // Name := the trimmed AName; 1..50 characters or EQuorAppView.
    void NewName(const QString &AName);

    void SetFromChanList(const TQuorChannelInfoList *AChanList);
    void ApplyToChanList(TQuorChannelInfoList &AChanList) const;
    void SetIdentsArrFromStr();
    void SetStrFromIdentsArr();

    // Copies the name unchanged and hands the text over, so the destination re-parses it.
    void AssignTo(TQuorChanPreset &ADest) const;

private:
    TSelChIdentArr m_idents;
    QString m_presetText;
    QString m_name;
};
