#include "model/TFlatItem.h"

#include "model/QuorExceptions.h"

#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

// ---- times and the shared part -------------------------------------------------------------

namespace {

constinit const QString kNoText;

// Bit-for-bit equality, so that -0.0 and NaN payloads are told apart like any other value.
bool sameBits(double a, double b) noexcept
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Times beyond this many days (about 27000 years) are not measured in milliseconds here.
constexpr double kMsTimeLimit = 1e7;

} // namespace

const QString &TFlatItem::noText() noexcept { return kNoText; }

TDateTime TFlatItem::offsetTime2() const noexcept
{
    return dt::fromMSecs(dt::toMSecs(m_dateTime) + m_time2Ms);
}

// The second time is held as: none (0), the first time itself, a millisecond offset from the
// first time when that gives back exactly the same value, or else the value in the shared part.
void TFlatItem::encodeTime2(TDateTime AValue)
{
    if (sameBits(AValue, m_dateTime)) {
        m_time2Kind = Time2Same;
        return;
    }
    if (sameBits(AValue, 0.0)) {
        m_time2Kind = Time2Zero;
        return;
    }
    if (std::fabs(AValue) < kMsTimeLimit && std::fabs(m_dateTime) < kMsTimeLimit) {
        const std::int64_t base = dt::toMSecs(m_dateTime);
        const std::int64_t offset = dt::toMSecs(AValue) - base;
        if (offset >= std::numeric_limits<std::int32_t>::min() && offset <= std::numeric_limits<std::int32_t>::max()
            && sameBits(dt::fromMSecs(base + offset), AValue)) {
            m_time2Ms = std::int32_t(offset);
            m_time2Kind = Time2Offset;
            return;
        }
    }
    writableExtra().DateTime2 = AValue;
    m_time2Kind = Time2Extra;
}

void TFlatItem::SetDateTime(TDateTime AValue)
{
    const TDateTime t2 = DateTime2();
    m_dateTime = AValue;
    encodeTime2(t2);
}

void TFlatItem::SetDateTime2(TDateTime AValue)
{
    encodeTime2(AValue);
}

TFlatItemExtra &TFlatItem::writableExtra()
{
    if (!m_extra) {
        m_extra = new TFlatItemExtra;
    } else if (m_extra->Ref.load(std::memory_order_acquire) != 1) {
        auto *own = new TFlatItemExtra;
        own->Note = m_extra->Note;
        own->Text = m_extra->Text;
        own->DateTime2 = m_extra->DateTime2;
        releaseExtra();
        m_extra = own;
    }
    return *m_extra;
}

void TFlatItem::releaseExtra() noexcept
{
    if (m_extra && m_extra->Ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete m_extra;
    m_extra = nullptr;
}

void TFlatItem::SetNote(const QString &ANote)
{
    if (ANote.isEmpty() && !HasNote())
        return;
    writableExtra().Note = ANote;
}

void TFlatItem::setTextField(const QString &AText)
{
    if (AText.isEmpty() && textField().isEmpty())
        return;
    writableExtra().Text = AText;
}

void TFlatItem::AssignOwn(const TFlatItem &s)
{
    ChannelInfo = s.ChannelInfo;
    Interrupt = s.Interrupt;
    NoteExists = s.NoteExists;
    if (m_type == s.m_type) {
        // Same class: every field of the shared part is copied, so the part itself is shared.
        if (m_extra != s.m_extra) {
            if (s.m_extra)
                s.m_extra->Ref.fetch_add(1, std::memory_order_relaxed);
            releaseExtra();
            m_extra = s.m_extra;
        }
        m_dateTime = s.m_dateTime;
        m_time2Ms = s.m_time2Ms;
        m_time2Kind = s.m_time2Kind;
        return;
    }
    SetTimes(s.DateTime(), s.DateTime2());
    SetNote(s.Note());
}

// ---- Assign ---------------------------------------------------------------------------------

// Walks the class levels of the source from TFlatItem down; each level copies its own fields
// when the destination is of that level's class too.
struct TFlatItemAssign {
    template <class T>
    static void levels(const T &src, TFlatItem &dst)
    {
        if constexpr (std::is_same_v<T, TFlatItem>) {
            dst.AssignOwn(src);
        } else {
            levels<typename T::TBase>(src, dst);
            if (T::ClassContains(dst.ItemType()))
                static_cast<T &>(dst).T::AssignOwn(src);
        }
    }
};

namespace {
bool knownClass(std::uint8_t t)
{
    return t < DataTypeCount || t == FlatItemTypeNone;
}
} // namespace

void TFlatItem::Assign(const TFlatItem &ASource)
{
    if (!knownClass(ItemType()) || !knownClass(ASource.ItemType()))
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2")
                                .arg(QString::fromLatin1(ASource.ClassName()), QString::fromLatin1(ClassName())));
    if (&ASource == this)
        return;
    VisitFlatItemType(ASource.ItemType(), [&](auto *tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        TFlatItemAssign::levels<T>(static_cast<const T &>(ASource), *this);
    });
}

const char *TFlatItem::ClassNameOf(std::uint8_t AType)
{
    static const char *const names[DataTypeCount] = {
        "TFlatItemRqAnlg",   "TFlatItemRqBin",      "TFlatItemRqAlrm",     "TFlatItemSensAnlg",
        "TFlatItemSensAlrm", "TFlatItemSensBin",    "TFlatItemLoggerAnlg", "TFlatItemLoggerBin",
        "TFlatItemMulAnlg",  "TFlatItemMulBin",     "TFlatItemMulAlrm",    "TFlatItemTarnAnlg",
        "TFlatItemTarnBin",  "TFlatItemTarnAlrm",   "TFlatItemWifiSensAnlg", "TFlatItemWifiSensAlrm",
    };
    if (AType < DataTypeCount)
        return names[AType];
    return AType == FlatItemTypeNone ? "TFlatItem" : "(unknown)";
}
