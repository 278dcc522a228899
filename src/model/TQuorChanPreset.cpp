/*
 * Keeps a channel selection in two forms, a list of ids with flags and a text, and converts each
 * into the other. Setting the text parses it into ids; reading a channel list fills the ids first
 * and then writes the text. Parsing, reading and applying share one limit of 100 selections, where
 * a channel with both flags counts twice and its join takes precedence.
 */
#include "TQuorChanPreset.h"

#include "model/QuorExceptions.h"
#include "model/TQuorChannelInfoList.h"
#include "platform/ResourceStrings.h"

#include <QStringList>

namespace {
constexpr int IdNone = 65088; // "<None>"
}

TQuorChanPreset::TQuorChanPreset() : m_name(rs(IdNone)) {}

std::unique_ptr<TQuorChanPreset> TQuorChanPreset::CreateFromStr(const QString &AName, const QString &AText)
{
    auto p = std::make_unique<TQuorChanPreset>();
    p->SetPresetText(AText);
    p->NewName(AName);
    return p;
}

std::unique_ptr<TQuorChanPreset> TQuorChanPreset::CreateFromChanList(const QString &AName,
                                                                     const TQuorChannelInfoList *AChanList)
{
    auto p = std::make_unique<TQuorChanPreset>();
    p->SetFromChanList(AChanList);
    p->NewName(AName);
    return p;
}

void TQuorChanPreset::NewName(const QString &AName)
{
    // The length is counted in UTF-16 units after trimming. The check comes before the assignment,
    // so a refused name leaves the old one in place.
    const QString n = AName.trimmed();
    if (n.isEmpty() || n.size() > MaxNameLength)
        throw EQuorAppView(QStringLiteral(
            "[internal] TQuorChanPreset.NewName - name must by min 1 and max 50 characters long"));
    m_name = n;
}

void TQuorChanPreset::SetPresetText(const QString &AText)
{
    m_presetText = AText;
    SetIdentsArrFromStr();
}

// Parsing "12, 15js, 7j" gives three idents and a count of 1 + 2 + 1 = 4. One comma at the end of
// the list is accepted, but an empty entry before a comma raises.
void TQuorChanPreset::SetIdentsArrFromStr()
{
    m_idents.clear();
    m_presetText = m_presetText.trimmed();
    if (m_presetText.isEmpty())
        return;
    try {
        int count = 0;
        bool rebuild = false;
        QString rest = m_presetText;
        while (!rest.isEmpty()) {
            // Entries past the limit are not parsed at all, so a malformed one there raises
            // nothing.
            if (count >= MaxSelections) {
                rebuild = true; // entries left over: the stored text drops them
                break;
            }
            const qsizetype comma = rest.indexOf(u',');
            const QString entry = (comma < 0 ? rest : rest.left(comma)).trimmed();
            rest = comma < 0 ? QString() : rest.mid(comma + 1);

            TSelChIdent ident;
            QString id = entry;
            // The longer suffix must be tested first: "15js" also contains a 'j', and chopping one
            // character would leave "15j", which is no number.
            if (entry.contains(QStringLiteral("js"))) {
                id.chop(2);
                ident.JoinSelected = true;
                ident.Selected = true;
            } else if (entry.contains(u'j')) {
                id.chop(1);
                ident.JoinSelected = true;
            } else {
                ident.Selected = true;
            }
            bool ok = false;
            ident.IdVirtualChannel = id.toInt(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(id));
            // A pair taken at the 100th place keeps only its join, as a selection made in the
            // tree would; a 101st selection is never stored.
            if (ident.Selected && ident.JoinSelected && count == MaxSelections - 1) {
                ident.Selected = false;
                rebuild = true;
            }
            count += ident.Selected + ident.JoinSelected;
            m_idents.push_back(ident);
        }
        if (rebuild)
            SetStrFromIdentsArr();
    } catch (const EQuorBase &e) {
        // Both forms are emptied together so that they cannot disagree; the name stays.
        m_idents.clear();
        m_presetText.clear();
        throw EQuorAppView(QStringLiteral("[TQuorChanSelPreset.SetIdentsArrFromStr] - ") + e.message());
    }
}

// The idents stored by this class have at least one flag set, so a bare number stands for the
// channel selected without its join.
void TQuorChanPreset::SetStrFromIdentsArr()
{
    QStringList entries;
    entries.reserve(qsizetype(m_idents.size()));
    for (const TSelChIdent &i : m_idents) {
        QString e = QString::number(i.IdVirtualChannel);
        if (i.Selected && i.JoinSelected)
            e += QStringLiteral("js");
        else if (i.JoinSelected)
            e += u'j';
        entries << e;
    }
    m_presetText = entries.join(QStringLiteral(", "));
}

void TQuorChanPreset::SetFromChanList(const TQuorChannelInfoList *AChanList)
{
    // Checked before anything is cleared, so a null list leaves the preset as it was.
    if (!AChanList)
        throw EQuorAppView(
            QStringLiteral("[TQuorChanSelPreset.SetFromChanList][Internal] parameter AChanList not assigned"));
    m_idents.clear();
    int count = 0;
    for (int i = 0; i < AChanList->Count() && count < MaxSelections; ++i) {
        const TQuorChannelInfo *ch = AChanList->GetItem(i);
        if (!ch->Selected && !ch->JoinSelected)
            continue;
        TSelChIdent ident;
        ident.IdVirtualChannel = ch->GetDbIdChannel();
        // The join goes first: with 99 already counted, a channel with both flags stores its join
        // as the 100th and drops the plain selection, just as the parser does.
        if (ch->JoinSelected) {
            ident.JoinSelected = true;
            ++count;
        }
        if (ch->Selected && count < MaxSelections) {
            ident.Selected = true;
            ++count;
        }
        m_idents.push_back(ident);
    }
    SetStrFromIdentsArr();
}

void TQuorChanPreset::ApplyToChanList(TQuorChannelInfoList &AChanList) const
{
    AChanList.ClearSelection();
    int count = 0;
    // The limit is used up in the order of the channel list, not of the preset. Preset ids that
    // the list lacks are ignored, and where an id is repeated in the preset only its first entry
    // counts.
    for (int i = 0; i < AChanList.Count() && count < MaxSelections; ++i) {
        TQuorChannelInfo *ch = AChanList.GetItem(i);
        const auto it = std::find_if(m_idents.begin(), m_idents.end(), [ch](const TSelChIdent &s) {
            return s.IdVirtualChannel == ch->GetDbIdChannel();
        });
        if (it == m_idents.end())
            continue;
        if (it->JoinSelected) {
            ch->SetJoinSelected(true); // raises when the channel lost its record twin
            ++count;
        }
        if (it->Selected && count < MaxSelections) {
            ch->SetSelected(true);
            ++count;
        }
    }
}

void TQuorChanPreset::AssignTo(TQuorChanPreset &ADest) const
{
    ADest.m_name = m_name;
    // The text alone is enough to rebuild the selection, because it is kept in step with the
    // idents.
    ADest.SetPresetText(m_presetText);
}
