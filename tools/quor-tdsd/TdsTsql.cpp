/*
 * Runs a short T-SQL batch by itself, calling out only for its procedures. The text is first cut
 * into tokens, closed by an End token; Runner then walks them once, and each statement takes
 * effect as it is read, so procedures called before a refused statement have already run.
 * Variables live in one table under lower-case names with their @, filled first from the batch's
 * parameters. Syntax that is not taken makes a statement method return false and the whole answer
 * nullopt, while SQL errors go into the Reply, whose failed() stops the loop.
 */
#include "TdsTsql.h"

#include "TdsProcRunner.h"

#include <QHash>

namespace tds {

namespace {

// A Str holds its text without the quotes, a Var keeps its @, and a Word written in brackets loses
// them. The default type, End, is what closes the list.
struct Tok {
    enum Type { Word, Var, Str, Num, Punct, End } type = End;
    QString text;
    bool unicode = false;
};

std::vector<Tok> tokenize(const QString &s, bool &ok)
{
    std::vector<Tok> out;
    ok = true;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) { ++i; continue; }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n')) ++i;
            continue;
        }
        Tok t;
        // N'...' sets unicode and moves on to the quote, so one branch reads both kinds of string.
        // Without the look at the next character, a word like Name would lose its first letter.
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\'')) {
            t.unicode = true;
            ++i;
        }
        if (s[i] == QLatin1Char('\'')) {
            t.type = Tok::Str;
            ++i;
            for (;;) {
                if (i >= n) { ok = false; return out; }
                if (s[i] == QLatin1Char('\'')) {
                    // Two quotes inside a string stand for one: 'it''s' gives it's.
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) { t.text += QLatin1Char('\''); i += 2; continue; }
                    ++i;
                    break;
                }
                t.text += s[i++];
            }
        } else if (c == QLatin1Char('@') || c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#')) {
            t.type = c == QLatin1Char('@') ? Tok::Var : Tok::Word;
            const int b = i++;
            while (i < n && (s[i].isLetterOrNumber() || s[i] == QLatin1Char('_') || s[i] == QLatin1Char('@') || s[i] == QLatin1Char('#'))) ++i;
            t.text = s.mid(b, i - b);
        } else if (c == QLatin1Char('[')) {
            t.type = Tok::Word;
            const int e = s.indexOf(QLatin1Char(']'), i);
            if (e < 0) { ok = false; return out; }
            t.text = s.mid(i + 1, e - i - 1);
            i = e + 1;
        } else if (c.isDigit()) {
            t.type = Tok::Num;
            const int b = i;
            while (i < n && (s[i].isDigit() || s[i] == QLatin1Char('.') || s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) ++i;
            t.text = s.mid(b, i - b);
        } else {
            t.type = Tok::Punct;
            t.text = QString(c);
            ++i;
        }
        out.push_back(t);
    }
    // peek() and next() rely on this End: the list is never empty and has something to stop on.
    out.push_back(Tok{});
    return out;
}

bool isWord(const Tok &t, const char *w) { return t.type == Tok::Word && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0; }
bool isPunct(const Tok &t, char p) { return t.type == Tok::Punct && t.text == QLatin1Char(p); }

struct Var {
    TypeInfo type;
    QVariant value;
};

class Runner {
public:
    // Parameter names are expected without their @: P1 is stored as @p1.
    Runner(std::vector<Tok> toks, const std::vector<Value> &params, const ProcCall &call) : m_t(std::move(toks)), m_call(call)
    {
        for (const Value &p : params)
            m_vars.insert(QLatin1Char('@') + p.name.toLower(), Var{p.type, p.value});
    }

    // False when the batch leaves the small T-SQL.
    bool run()
    {
        while (peek().type != Tok::End && !m_reply.failed()) {
            if (isPunct(peek(), ';')) { ++m_p; continue; }
            bool ok = false;
            if (isWord(peek(), "DECLARE")) ok = declare();
            else if (isWord(peek(), "SET")) ok = set();
            else if (isWord(peek(), "EXEC") || isWord(peek(), "EXECUTE")) ok = exec();
            else if (isWord(peek(), "SELECT")) ok = selectVars();
            if (!ok)
                return false;
        }
        return true;
    }
    Reply reply() const { return m_reply; }

private:
    // Past the end this gives the End token again, so lookahead needs no bounds check. The
    // references stay valid because m_t does not change after construction; expr() holds one
    // across a second next().
    const Tok &peek(int ahead = 0) const { return m_t[std::min(m_t.size() - 1, m_p + size_t(ahead))]; }
    const Tok &next() { const Tok &t = peek(); if (m_p < m_t.size() - 1) ++m_p; return t; }
    // Semicolons are optional in T-SQL, so a keyword that starts a statement also ends the one
    // before.
    bool atStatementEnd() const
    {
        const Tok &t = peek();
        return t.type == Tok::End || isPunct(t, ';') || isWord(t, "DECLARE") || isWord(t, "SET") || isWord(t, "EXEC")
            || isWord(t, "EXECUTE") || isWord(t, "SELECT");
    }

    // Glues the tokens back into one declaration for parseSqlType(): decimal ( 10 , 2 ) becomes
    // decimal(10,2). With no closing bracket the loop stops at End, whose empty text leaves a
    // declaration that parseSqlType() refuses.
    bool type(TypeInfo &out)
    {
        if (peek().type != Tok::Word)
            return false;
        QString decl = next().text;
        if (isPunct(peek(), '(')) {
            decl += next().text;
            while (!isPunct(peek(), ')') && peek().type != Tok::End)
                decl += next().text;
            decl += next().text;
        }
        return parseSqlType(decl, out);
    }

    // A variable, a parameter, a number, a text or NULL.
    bool expr(Value &out)
    {
        const Tok &t = next();
        out = Value();
        if (t.type == Tok::Var) {
            // Names with @@ belong to the server and have no entry in m_vars, so the batch is
            // refused.
            if (t.text.startsWith(QLatin1String("@@")))
                return false;
            const auto it = m_vars.constFind(t.text.toLower());
            if (it == m_vars.constEnd()) {
                // True with an error in m_reply: the syntax is one this parser takes, so the batch
                // is answered with the error. A caller about to do something lasting must look at
                // m_reply.failed() first, as exec() does.
                m_reply = Reply::error(137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(t.text), 15);
                return true;
            }
            out.type = it->type;
            out.value = it->value;
            return true;
        }
        if (isWord(t, "NULL")) { out.type.kind = Kind::Int; return true; }
        bool negative = false;
        const Tok *v = &t;
        // A minus may stand only before a number: -5 is read, while -@a and -'x' fall through to
        // false.
        if (isPunct(t, '-')) { negative = true; v = &next(); }
        if (v->type == Tok::Num) {
            if (v->text.contains(QLatin1Char('.')) || v->text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                out.type.kind = Kind::Float;
                out.value = (negative ? -1 : 1) * v->text.toDouble();
            } else {
                out.type.kind = Kind::Int;
                out.value = (negative ? -1 : 1) * v->text.toLongLong();
            }
            return true;
        }
        if (v->type == Tok::Str && !negative) {
            out.type.kind = v->unicode ? Kind::NVarChar : Kind::VarChar;
            out.type.maxLen = -1;
            out.value = v->text;
            return true;
        }
        return false;
    }

    // The value converted to the variable's type, as the server assigns; false with its error.
    bool assign(Var &var, const Value &e)
    {
        Message error;
        if (!ProcRunner::convert(e, var.type, var.value, error)) {
            m_reply.messages.push_back(error);
            return false;
        }
        return true;
    }

    // Each variable is stored as soon as it is read, so a later one of the same list can use it:
    // DECLARE @a int = 1, @b int = @a.
    bool declare()
    {
        next();
        do {
            if (peek().type != Tok::Var)
                return false;
            const QString name = next().text.toLower();
            if (isWord(peek(), "AS")) next();
            Var v;
            if (!type(v.type))
                return false;
            if (isPunct(peek(), '=')) {
                next();
                Value e;
                if (!expr(e))
                    return false;
                if (!assign(v, e))
                    return true;
            }
            m_vars.insert(name, v);
        } while (isPunct(peek(), ',') && (next(), true));
        return atStatementEnd();
    }

    bool set()
    {
        next();
        if (peek().type == Tok::Var) {
            const QString name = next().text.toLower();
            if (!isPunct(next(), '='))
                return false;
            Value e;
            if (!expr(e))
                return false;
            if (!assign(m_vars[name], e))
                return true;
            return atStatementEnd();
        }
        // Session options (NOCOUNT, TEXTSIZE, ANSI_NULLS...) change nothing here.
        while (!atStatementEnd())
            next();
        return true;
    }

    // Reads the whole call before making it, so a syntax error or an undeclared variable in any
    // argument keeps the procedure from running.
    bool exec()
    {
        next();
        QString rv;
        if (peek().type == Tok::Var && isPunct(peek(1), '=')) {
            rv = next().text.toLower();
            next();
        }
        QString proc;
        while (peek().type == Tok::Word) {
            proc += next().text;
            if (!isPunct(peek(), '.'))
                break;
            proc += next().text;
        }
        if (proc.isEmpty())
            return false;
        std::vector<Value> args;
        std::vector<QString> targets;   // the variable an OUTPUT argument goes to
        while (!atStatementEnd()) {
            Value a;
            // @a = 5 is a named argument, stored as a without the @; a lone @a is a positional
            // value.
            if (peek().type == Tok::Var && isPunct(peek(1), '=')) {
                a.name = next().text.mid(1);
                next();
            }
            // Noted before expr() moves past it, as an OUTPUT argument needs the variable to write
            // back to.
            const QString source = peek().type == Tok::Var ? peek().text.toLower() : QString();
            // expr() starts by resetting its result, name included, so the name is put back
            // afterwards.
            const QString name = a.name;
            if (!expr(a))
                return false;
            a.name = name;
            if (isWord(peek(), "OUTPUT") || isWord(peek(), "OUT")) {
                next();
                a.output = true;
            }
            args.push_back(a);
            targets.push_back(a.output ? source : QString());
            if (!isPunct(peek(), ','))
                break;
            next();
        }
        if (!atStatementEnd())
            return false;
        if (m_reply.failed())
            return true;
        Reply r = m_call(proc, args);
        for (const Message &m : r.messages)
            m_reply.messages.push_back(m);
        for (ResultSet &s : r.sets)
            m_reply.sets.push_back(std::move(s));
        if (!rv.isEmpty() && r.returnStatus)
            m_vars[rv].value = *r.returnStatus;
        // r.outs is taken to hold just the OUTPUT arguments in call order, so it has its own
        // index: with @a, @b OUTPUT, @c OUTPUT, outs[0] goes to @b and outs[1] to @c.
        size_t o = 0;
        for (size_t k = 0; k < args.size(); ++k)
            if (args[k].output && o < r.outs.size())
                m_vars[targets[k]].value = r.outs[o++].value;
        return true;
    }

    // Builds a single row and adds it only once the whole list has parsed. SELECT @a AS x, 5 gives
    // a column x and an unnamed one.
    bool selectVars()
    {
        next();
        ResultSet set;
        QVariantList row;
        do {
            Value e;
            if (!expr(e))
                return false;
            QString alias;
            if (isWord(peek(), "AS")) {
                next();
                if (peek().type != Tok::Word && peek().type != Tok::Str)
                    return false;
                alias = next().text;
            }
            set.columns.push_back(Column{alias, e.type});
            row << e.value;
        } while (isPunct(peek(), ',') && (next(), true));
        if (!atStatementEnd())
            return false;
        set.rows.push_back(row);
        m_reply.sets.push_back(set);
        return true;
    }

    std::vector<Tok> m_t;
    size_t m_p = 0;
    // Only a reference: the caller's function must outlive the Runner.
    const ProcCall &m_call;
    QHash<QString, Var> m_vars;
    Reply m_reply;
};

} // namespace

std::optional<Reply> runCallBatch(const QString &sql, const std::vector<Value> &params, const ProcCall &call)
{
    bool ok = false;
    std::vector<Tok> toks = tokenize(sql, ok);
    if (!ok)
        return std::nullopt;
    Runner r(std::move(toks), params, call);
    if (!r.run())
        return std::nullopt;
    return r.reply();
}

} // namespace tds
