// What the test server reads from the creation script: procedures, parameters and the types
// of result columns.
#include "TdsCatalog.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

namespace {

// Both tests read one catalog, filled on the first call. While it holds no procedures the load is
// tried again, so a script that cannot be read shows up as a wrong count and as null lookups in
// the tests.
const tds::Catalog &catalog()
{
    static tds::Catalog c;
    if (c.procs().empty())
        c.load(QStringLiteral(QUOR_SOURCE_DIR "/sql/quor_mssql_script.sql"), nullptr);
    return c;
}

TEST(TdsCatalog, ProceduresAndParametersComeFromTheScript)
{
    // An exact count: adding a procedure to the script or removing one means changing this number
    // too.
    EXPECT_EQ(catalog().procs().size(), 73u);
    struct Case {
        const char *proc;
        const char *param;
        tds::Kind kind;
        // Counted in bytes: nvarchar takes two per unit and its n stops at 4000, so 8000 is
        // nvarchar(4000). The -1 stands for max.
        int maxLen;
        bool output;
    } cases[] = {
        {"procSelectNote", "date_time", tds::Kind::DateTime2, 0, false},
        {"dbo.procSelectNote", "note", tds::Kind::NVarChar, 8000, true},
        {"[dbo].[procSelectFlatData]", "id_virt_chan_enum", tds::Kind::VarChar, 2500, false},
        {"procInsertEvent", "description", tds::Kind::NVarChar, -1, false},
        {"procVerifyAllObjects", "all_exists", tds::Kind::Bit, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proc);
        const tds::ProcDef *p = catalog().proc(c.proc);
        ASSERT_NE(p, nullptr);
        const tds::ProcParam *a = p->param(c.param);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type.kind, c.kind);
        // The 0 given for datetime2 and bit only fills the table and is not compared.
        if (c.kind != tds::Kind::DateTime2 && c.kind != tds::Kind::Bit) {
            EXPECT_EQ(a->type.maxLen, c.maxLen);
        }
        EXPECT_EQ(a->output, c.output);
    }
    // Used without a null check because the loop above has already asserted this procedure and
    // parameter. Scale 3 means milliseconds.
    EXPECT_EQ(catalog().proc("procSelectNote")->param("date_time")->type.scale, 3);
    EXPECT_EQ(catalog().proc("procNoSuch"), nullptr);
    // The parameters keep the script's order (calls by position rely on it).
    QStringList order;
    for (const tds::ProcParam &a : catalog().proc("procGetFirstLastDataDate")->params)
        order << a.name;
    EXPECT_EQ(order, (QStringList{"id_virt_chan_enum", "time_shift", "first_date", "last_date"}));
}

TEST(TdsCatalog, ResultColumnsAreTypedByTablesCastsAndAliases)
{
    struct Case {
        const char *column;
        tds::Kind kind;
    } cases[] = {
        {"date_time", tds::Kind::DateTime2},       // a table column
        {"date_time_2", tds::Kind::DateTime2},     // "s.date_time AS date_time_2"
        {"note_exists", tds::Kind::Bit},           // "CAST(... AS bit) AS note_exists"
        {"min_data_date", tds::Kind::DateTime2},   // "MIN(s.date_time) AS min_data_date"
        {"value", tds::Kind::Float},
        {"db_guid", tds::Kind::NVarChar},
        {"dev_type_desc", tds::Kind::NVarChar},    // "kd.description AS dev_type_desc"
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // The lookup takes the column name alone, with no procedure or table, so an alias has to
        // be found as readily as a table column.
        const auto t = catalog().columnType(c.column);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->kind, c.kind);
    }
    EXPECT_FALSE(catalog().columnType("no_such_column").has_value());
}

} // namespace
