#include "TQuorChanPresetList.h"

#include "model/QuorExceptions.h"
#include "platform/AppRegIni.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

const QString TQuorChanPresetList::NoDatabaseSection =
    QStringLiteral("{00000000-0000-0000-0000-000000000000}");

TQuorChanPresetList::TQuorChanPresetList() : m_section(NoDatabaseSection) {}

TQuorChanPresetList::~TQuorChanPresetList() = default;

void TQuorChanPresetList::SetRegistry(AppRegIni *ARegIni)
{
    m_registry = ARegIni;
    m_keyPath = ARegIni ? QStringLiteral("Quor") + u'\\' + QStringLiteral("ViewerChannelPresets") : QString();
}

void TQuorChanPresetList::SetSection(const QString &AGuid)
{
    // The GUID becomes a level of the settings path: only the braced form is taken, so no
    // text from the database can name another section. Registry keys ignore letter case,
    // so one spelling is kept.
    static const QRegularExpression guid(QStringLiteral(
        "^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    m_section = guid.match(AGuid).hasMatch() ? AGuid.toUpper() : NoDatabaseSection;
}

QString TQuorChanPresetList::registrySection() const { return m_keyPath + u'\\' + m_section; }

void TQuorChanPresetList::requireRegistry(const char *AOperation) const
{
    if (!m_registry)
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.") + QLatin1String(AOperation) +
                           QStringLiteral(" - registry writer object not assigned"));
}

void TQuorChanPresetList::sort()
{
    std::stable_sort(m_presets.begin(), m_presets.end(), [](const auto &a, const auto &b) {
        return QString::compare(a->Name(), b->Name(), Qt::CaseInsensitive) < 0;
    });
}

int TQuorChanPresetList::IndexOf(const TQuorChanPreset *APreset) const
{
    for (std::size_t i = 0; i < m_presets.size(); ++i)
        if (m_presets[i].get() == APreset)
            return int(i);
    return -1;
}

namespace {
bool nameLess(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}
} // namespace

std::vector<std::unique_ptr<TQuorChanPreset>>::const_iterator
TQuorChanPresetList::insertPos(const QString &AName) const
{
    return std::upper_bound(m_presets.cbegin(), m_presets.cend(), AName,
                            [](const QString &n, const auto &p) { return nameLess(n, p->Name()); });
}

TQuorChanPreset *TQuorChanPresetList::FindByName(const QString &AName) const
{
    // The list is kept sorted without regard to case (names change only through Rename): an
    // exact twin lies among the names that compare equal so.
    const auto first = std::lower_bound(m_presets.cbegin(), m_presets.cend(), AName,
                                        [](const auto &p, const QString &n) { return nameLess(p->Name(), n); });
    for (auto it = first; it != m_presets.cend() && !nameLess(AName, (*it)->Name()); ++it)
        if ((*it)->Name() == AName)
            return it->get();
    return nullptr;
}

bool TQuorChanPresetList::Exists(const QString &AName) const { return FindByName(AName) != nullptr; }

bool TQuorChanPresetList::Add(std::unique_ptr<TQuorChanPreset> &APreset)
{
    if (!APreset)
        throw EQuorAppView(
            QStringLiteral("[internal] TQuorChanPresetList.Add(APreset: TQuorChanPreset) - APreset is nil"));
    if (Exists(APreset->Name()))
        return false;
    // Inserted where a stable sort of the list with it appended would put it.
    const auto at = insertPos(APreset->Name());
    m_presets.insert(at, std::move(APreset));
    return true;
}

int TQuorChanPresetList::AddMany(std::vector<std::unique_ptr<TQuorChanPreset>> &&APresets)
{
    QSet<QString> names;
    names.reserve(qsizetype(m_presets.size() + APresets.size()));
    for (const auto &p : m_presets)
        names.insert(p->Name());
    int added = 0;
    for (auto &p : APresets) {
        if (!p || names.contains(p->Name()))
            continue;
        names.insert(p->Name());
        m_presets.push_back(std::move(p));
        ++added;
    }
    APresets.clear();
    sort();
    return added;
}

TQuorChanPreset *TQuorChanPresetList::AddIfUnique(const QString &AName, const TQuorChannelInfoList *AChanList)
{
    auto p = TQuorChanPreset::CreateFromChanList(AName, AChanList);
    TQuorChanPreset *raw = p.get();
    if (!Add(p))
        throw EQuorAppView(QStringLiteral("TQuorChanPresetList.AddIfUnique - preset with name \"") + raw->Name() +
                           QStringLiteral("\" already exists!"));
    return raw;
}

TQuorChanPreset *TQuorChanPresetList::AddAndStoreToRegistry(const QString &AName,
                                                            const TQuorChannelInfoList *AChanList)
{
    requireRegistry("AddAndStoreToRegistry");
    TQuorChanPreset *p = AddIfUnique(AName, AChanList);
    // Stored under the trimmed name the preset carries, so that deleting it removes the value.
    m_registry->WriteString(registrySection(), p->Name(), p->PresetText());
    return p;
}

TQuorChanPreset *TQuorChanPresetList::AddAndStoreToRegistry(std::unique_ptr<TQuorChanPreset> &APreset)
{
    requireRegistry("AddAndStoreToRegistry");
    TQuorChanPreset *raw = APreset.get();
    if (!Add(APreset))
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.AddAndStoreToRegistry - preset with name \"") +
                           raw->Name() + QStringLiteral("\" already exists!"));
    m_registry->WriteString(registrySection(), raw->Name(), raw->PresetText());
    return raw;
}

void TQuorChanPresetList::Delete(int AIndex)
{
    if (AIndex < 0 || AIndex >= Count())
        return;
    if (m_presets[std::size_t(AIndex)].get() == CurrentPreset)
        CurrentPreset = nullptr;
    m_presets.erase(m_presets.begin() + AIndex);
}

// Names in the list are always trimmed; a name typed with blanks still finds its preset.
void TQuorChanPresetList::Delete(const QString &AName)
{
    const TQuorChanPreset *p = FindByName(AName.trimmed());
    Delete(p ? IndexOf(p) : -1);
}

void TQuorChanPresetList::Delete(const TQuorChanPreset *APreset) { Delete(IndexOf(APreset)); }

void TQuorChanPresetList::DeleteAndRemoveFromRegistry(const QString &AName)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const QString name = AName.trimmed();
    Delete(name);
    m_registry->DeleteKey(registrySection(), name);
}

void TQuorChanPresetList::DeleteAndRemoveFromRegistry(const TQuorChanPreset *APreset)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const int index = IndexOf(APreset);
    if (index < 0)
        return;
    const QString name = APreset->Name();
    Delete(index);
    m_registry->DeleteKey(registrySection(), name);
}

void TQuorChanPresetList::Rename(TQuorChanPreset *APreset, const QString &ANewName)
{
    if (IndexOf(APreset) < 0)
        throw EQuorAppView(QStringLiteral("[internal] TQuorChanPresetList.Rename - APreset is not in list"));
    // Compared as it will be stored: a name differing only by surrounding blanks is the same
    // name, and two presets must never end up with one name (the second would overwrite the
    // first's stored value).
    const TQuorChanPreset *holder = FindByName(ANewName.trimmed());
    if (holder == APreset)
        return;
    if (holder)
        throw EQuorAppView(
            QStringLiteral("[internal] TQuorChanPresetList.Rename - Preset with NewName already exists"));
    APreset->NewName(ANewName);
    sort();
}

void TQuorChanPresetList::RenameAndStoreToRegistry(TQuorChanPreset *APreset, const QString &ANewName)
{
    requireRegistry("DeleteAndRemoveFromRegistry");
    const QString oldName = APreset ? APreset->Name() : QString();
    Rename(APreset, ANewName);
    if (oldName != APreset->Name()) {
        m_registry->DeleteKey(registrySection(), oldName);
        m_registry->WriteString(registrySection(), APreset->Name(), APreset->PresetText());
    }
}

void TQuorChanPresetList::LoadFromRegistry()
{
    requireRegistry("LoadFromRegistry");
    Clear();
    const QString section = registrySection();
    const QStringList names = m_registry->ReadSection(section);
    std::vector<std::unique_ptr<TQuorChanPreset>> read;
    read.reserve(std::size_t(names.size()));
    try {
        for (const QString &name : names)
            read.push_back(TQuorChanPreset::CreateFromStr(name, m_registry->ReadString(section, name)));
    } catch (...) {
        // The presets read before a bad one stay listed.
        AddMany(std::move(read));
        throw;
    }
    AddMany(std::move(read)); // a refused duplicate is freed here
}

void TQuorChanPresetList::Clear()
{
    m_presets.clear();
    CurrentPreset = nullptr;
}
