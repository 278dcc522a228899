// TQuorDMMSSQL: notes, the event log, the log-in of the user views and the global configuration.
#include "db/mssql/uQuorDMMSSQL.h"
#include "db/mssql/QuorMssqlStatements.h"

#include "model/QuorExceptions.h"
#include "model/TFlatData.h"
#include "model/TQuorChannelInfo.h"

namespace {

using quormssql::causeOf;

// Turns the negative results of the note procedures into text. Other codes are shown by number, so
// the -4 that InsUpdNote passes for an overlong note reads "Unknown result: (-4)".
QString noteResultText(int rv)
{
    if (rv == -2)
        return QStringLiteral("Channel not found");
    if (rv == -3)
        return QStringLiteral("Sample not found");
    return QStringLiteral("Unknown result: (%1)").arg(rv);
}

} // namespace

// Failures are reported through DoError and returned as false. The length is counted in UTF-16
// units: 4000 pass, 4001 are refused before the server is called. Without a logged-in user
// (CurrentUserId below 1, such as the -1 set by UVCanLogIn) the user goes as a null that still has
// the type int.
bool TQuorDMMSSQL::InsUpdNote(int AChannelId, const QString &ANote, TDateTime ASampleTime)
{
    try {
        // Refused rather than cut by the parameter's size: a shortened note would be stored
        // as if complete.
        if (ANote.size() > 4000)
            throw EQuorOdbc(noteResultText(-4));
        const TQuorProcResult r = MainSession().Call(
            "procInsUpdNote", {{"id_virtual_channel", AChannelId}, {"date_time", SqlTime(ASampleTime)}, {"note", ANote},
                               {"id_user", CurrentUserId < 1 ? QVariant(QMetaType::fromType<int>()) : QVariant(CurrentUserId)}});
        // Only negative results are errors; 0 and positive values count as stored.
        if (r.ReturnValue < 0)
            throw EQuorOdbc(noteResultText(r.ReturnValue));
        return true;
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert/Update note failed] %1").arg(causeOf(e)));
        return false;
    }
}

// The return value tells whether the question was answered, AFound whether there is a note. A
// sample without one gives true with AFound false, so callers must test both.
bool TQuorDMMSSQL::ReadNote(int AChannelId, bool &AFound, TDateTime ASampleTime, QString &ANote, TDateTime &AInsertDate,
                            QString &AUserStr, int &AIdNote)
{
    // All outputs are set before the call, so none keeps an old value when there is no note or the
    // call fails. Then AIdNote is -1 and the date is 1 January of year 1.
    AFound = false;
    ANote.clear();
    AUserStr.clear();
    AIdNote = -1;
    AInsertDate = dt::encodeDate(1, 1, 1);
    try {
        const TQuorProcResult r =
            MainSession().Call("procSelectNote", {{"id_virtual_channel", AChannelId}, {"date_time", SqlTime(ASampleTime)}});
        if (r.ReturnValue == 0) {
            AFound = true;
            ANote = r.Out["note"].toString();
            AInsertDate = FromSqlTime(r.Out["insert_date"]);
            AUserStr = r.Out["user_str"].toString();
            AIdNote = r.Out["id_note"].toInt();
            return true;
        }
        // 1 is the normal answer for a sample without a note, not an error; the outputs keep the
        // values set above.
        if (r.ReturnValue == 1)
            return true;
        throw EQuorOdbc(noteResultText(r.ReturnValue));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Read note failed] %1").arg(causeOf(e)));
        return false;
    }
}

void TQuorDMMSSQL::SelectNotesHistory(int AIdNote, std::vector<TNote> *AList)
{
    if (!AList)
        throw EQuorBase(QStringLiteral("TQuorDMMSSQL.SelectNotesHistory is not assigned."));
    // Emptied before the query, so a failure does not leave the history of another note in the
    // list. The list belongs to the caller and must not be null.
    AList->clear();
    try {
        const TQuorRowSet r = MainSession().Select(
            quormssql::statement("NotesHistory"),
            {AIdNote});
        for (const QVariantList &row : r.Rows) {
            TNote n;
            n.InsertDate = FromSqlTime(row.value(0));
            n.UserStr = row.value(1).toString();
            n.NoteText = row.value(2).toString();
            AList->push_back(n);
        }
    } catch (const std::exception &e) {
        throw EQuorBase(QStringLiteral("TQuorDMMSSQL.SelectNotesHistory: ") + causeOf(e));
    }
}

void TQuorDMMSSQL::SearchFlatItemInsUpdNote(int AFlatDataIndex, const QString &ANote, TDateTime ATime)
{
    InsUpdNoteOfLoadedSample(QStringLiteral("TQuorDMMSSQL.SearchFlatItemInsUpdNote"), AFlatDataIndex, ANote, ATime);
}

void TQuorDMMSSQL::InsertEvent(const QString &ADescription, int ALevel, int AType)
{
    // Without the right to write, events are dropped silently and no error is raised. The flag is
    // set by IsRestrictedWriteAvail, so events logged before that check has run may be lost.
    if (!RestrictedWriteAvail)
        return;
    // A failed entry is reported through DoError and not returned, so callers cannot tell whether
    // the event was stored. Unlike a note, the origin may be cut: only its first 255 characters
    // are sent.
    try {
        const TQuorProcResult r = MainSession().Call(
            "procInsertEvent", {{"id_event_level", ALevel}, {"id_event_type", AType}, {"description", ADescription},
                                {"id_user", CurrentUserId}, {"origin", ComputerInfo.left(255)}});
        if (r.ReturnValue != 0)
            throw EQuorOdbc(QStringLiteral("Bad result (%1)").arg(r.ReturnValue));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[Insert to database event log failed]") + causeOf(e));
    }
}

bool TQuorDMMSSQL::UVCanLogIn(const QString &ANick, const QString &APassword)
{
    // The former user is dropped before the check, so a wrong password or a failed call leaves
    // nobody logged in. Only result 1 sets a new user.
    SetCurrentUser(-1);
    try {
        const TQuorProcResult r = MainSession().Call("procUVCanLogIn", {{"nick", ANick}, {"password", APassword}});
        if (r.ReturnValue == 1) {
            SetCurrentUser(r.Out["id_user"].toInt());
            return true;
        }
        // 0 is a plain refusal and stays silent. Any other result is treated like a failed call
        // and reported, though the caller gets false both times.
        if (r.ReturnValue == 0)
            return false;
        throw EQuorOdbc(QStringLiteral("Unknown proc result"));
    } catch (const std::exception &e) {
        DoError(QStringLiteral("[procUVCanLogIn failed]") + causeOf(e));
        return false;
    }
}

bool TQuorDMMSSQL::GetGlobalConf(bool &AOnlineAcqCompressEnabled, bool &ACompressStoreAllChansWhenOne,
                                 bool &AUserViewsEnabled)
{
    // All three outputs are set on both paths, so a caller that ignores the return value still
    // works with defined settings. On failure both compression switches are off.
    try {
        const TQuorProcResult r = MainSession().Call("procGetGlobalConf");
        AOnlineAcqCompressEnabled = r.Out["online_acq_compress_enabled"].toBool();
        ACompressStoreAllChansWhenOne = r.Out["compress_store_all_chans_when_one"].toBool();
        AUserViewsEnabled = r.Out["user_views_enabled"].toBool();
        return true;
    } catch (const std::exception &e) {
        AOnlineAcqCompressEnabled = false;
        ACompressStoreAllChansWhenOne = false;
        // Unknown: the log-in is asked for rather than skipped.
        AUserViewsEnabled = true;
        DoError(QStringLiteral("[Cannot get global database configuration]") + causeOf(e));
        return false;
    }
}
